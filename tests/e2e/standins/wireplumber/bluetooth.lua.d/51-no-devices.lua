-- No Bluetooth devices of the machine in the test session.
bluez_monitor.enabled = false
