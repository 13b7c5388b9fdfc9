"""End-to-end harness: drives the real application binary inside a private
network and mount namespace, under its own X server, against a stand-in
platform server on loopback.

A scenario is a unittest case derived from `E2ETestCase`: it declares the
pages the stand-in server answers with, launches the application and waits
on what it can observe from outside (requests, beacons, windows, pixels,
hand-offs to the default handler, exit status).
"""
from .wait import WaitTimeout, holds_for, wait_for
from .sandbox import enter_sandbox
from .platform import PlatformServer, Response, page, redirect
from .xsession import Rect, Screenshot, Window, XSession
from .app import App, APP_TITLE, APP_USER_AGENT
from .case import E2ETestCase, binary_under_test

__all__ = [
    "WaitTimeout", "holds_for", "wait_for", "enter_sandbox",
    "PlatformServer", "Response", "page", "redirect",
    "Rect", "Screenshot", "Window", "XSession",
    "App", "APP_TITLE", "APP_USER_AGENT",
    "E2ETestCase", "binary_under_test",
]
