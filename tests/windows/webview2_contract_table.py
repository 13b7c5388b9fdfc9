#!/usr/bin/env python3
"""Lists every interface identifier and every method our WebView2 declarations
carry, in the form webview2_contract.cpp expands: IID(Interface) and
SLOT(Interface, Method), so that the contract check covers whatever the header
declares without a second list to keep in step."""
import re
import sys

text = open(sys.argv[1], encoding="utf-8").read()
out = []
for m in re.finditer(r"^struct (\w+) : \w+ \{(\};|.*?^\};)", text, re.S | re.M):
    name, body = m.groups()
    for method in re.findall(r"SANVIR_WV2_SLOT\((\w+)\)|virtual \w+ STDMETHODCALLTYPE (\w+)\(", body):
        out.append(f"SLOT({name}, {method[0] or method[1]})")
for name in re.findall(r"^SANVIR_WV2_IID\((\w+),", text, re.M):
    out.append(f"IID({name})")
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
