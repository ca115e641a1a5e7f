#!/usr/bin/env python3
"""Takes the Secret Service's name on the session bus and never answers a call:
a keyring that hangs. Prints "ready" once the name is ours; ends after two minutes or when killed."""
import sys
import time

import dbus

bus = dbus.SessionBus()
if bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit(1)

print("ready", flush=True)
time.sleep(120)
