#pragma once
// The connection sequence without its page: open the link the settings name, then identify
// the sensor by its firmware text. The window and the command-line front end both run it.

class Link;

// Opens the serial port or the TCP connection that the link's settings name (a serial open first
// ends any running loop). 1 when open; -1 when the open failed (reported, openResult set).
int OpenLink(Link& link);

// Command 7: the sensor's firmware text goes into the link state's message text and firmware
// version (each cut to its buffer). 1, or -1 (reported).
int IdentifySensor(Link& link);
