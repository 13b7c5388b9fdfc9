"""A throw-away certificate authority and one server certificate for every test
host name, made with the openssl command at run time."""
import os
import subprocess


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_test_pki(directory, names):
    """Writes ca.crt, ca.key, leaf.crt and leaf.key into `directory`.

    The leaf certificate carries every name of `names` (and 127.0.0.1) in its
    subject alternative names. Returns their paths as ca_cert, ca_key, cert and key.
    """
    os.makedirs(directory, exist_ok=True)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.crt",
             "-days", "3", "-subj", "/CN=Sanvir E2E Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    _openssl("req", *ec, "-keyout", "leaf.key", "-out", "leaf.csr",
             "-subj", f"/CN={names[0]}", cwd=directory)
    san = ",".join([f"DNS:{n}" for n in names] + ["IP:127.0.0.1"])
    with open(os.path.join(directory, "leaf.ext"), "w") as f:
        f.write("basicConstraints=critical,CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                f"subjectAltName={san}\n")
    _openssl("x509", "-req", "-in", "leaf.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "2", "-sha256", "-extfile", "leaf.ext",
             "-out", "leaf.crt", cwd=directory)
    return {"ca_cert": os.path.join(directory, "ca.crt"),
            "ca_key": os.path.join(directory, "ca.key"),
            "cert": os.path.join(directory, "leaf.crt"),
            "key": os.path.join(directory, "leaf.key")}
