#pragma once

// Leaving GNOME Shell's Activities overview (dbus_shell_overview.cpp), for
// the activation request in x11_window_manager.cpp (x11RequestActivation,
// which SetFocus makes) and its test. Why: the overview holds the
// keyboard and pointer and shows windows as thumbnails; the shell leaves it
// only on the user's actions or when its OverviewActive property is set to
// false on the session bus, never for an X window's activation request.
// Declares: dbusSetProperty, dbusLeaveShellOverview.

// Sets one boolean D-Bus property over the bus at the given address (D-Bus
// address syntax: unix:path= or unix:abstract= entries, tried in order) and
// waits for the reply, at most timeoutMs milliseconds in all. True when the
// owner of the destination answered the call without an error.
bool dbusSetProperty(const char* address, const char* destination, const char* objectPath,
                     const char* interfaceName, const char* property, bool value, int timeoutMs);

// Sets org.gnome.Shell's OverviewActive to false on the session bus
// (DBUS_SESSION_BUS_ADDRESS), waiting at most half a second; nothing when the
// variable is unset. True when the shell took it.
bool dbusLeaveShellOverview();
