#pragma once

class QWidget;

// Places a window from its section "<objectName> Settings" of the settings file, centred on the
// primary screen's work area by default. Call before the window is first shown. withSize false
// restores the position only and keeps the design size.
void RestorePlacement(QWidget* form, bool withSize);
// Writes the window's placement keys into its section; "Right" and "Bottom" only with size.
// Throws TidaxError("Unable to write to %s") when the settings file refuses the write.
void SavePlacement(QWidget* form, bool withSize);
// True when the window's section holds a saved size (its "Right" and "Bottom" keys).
bool HasSavedSize(const QWidget* form);
