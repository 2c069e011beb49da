#!/usr/bin/python3
"""A bare web view with the spell checker on, driven by WebKitWebDriver as MiniBrowser is (which
has no way to switch the checker on): the WebKitGTK side of a benchmark that types with the
checker underlining words, as the application's window does. The language is the first argument
that is not an option (en_US by default)."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402

languages = [arg for arg in sys.argv[1:] if not arg.startswith("-")] or ["en_US"]
context = WebKit2.WebContext.new_ephemeral()
context.set_spell_checking_enabled(True)
context.set_spell_checking_languages(languages)
context.set_automation_allowed(True)


def create_view(_session):
    view = WebKit2.WebView(web_context=context, is_controlled_by_automation=True)
    window = Gtk.Window()
    window.set_default_size(1280, 800)
    window.add(view)
    window.connect("destroy", lambda _window: Gtk.main_quit())
    window.show_all()
    return view


def automation_started(_context, session):
    info = WebKit2.ApplicationInfo.new()
    info.set_name("checking-browser")
    session.set_application_info(info)
    session.connect("create-web-view", create_view)


context.connect("automation-started", automation_started)
Gtk.main()
