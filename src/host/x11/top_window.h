// The program's own top-level windows on X, described to window managers as
// the show needs them: named zarvo, of its class, its process and machine
// told, closed, pinged and focused through WM_PROTOCOLS, placed where made
// (a place the user asked for, which window managers keep);
// and for the full-screen show and its covers borderless, above the others
// and out of the task bar and pager from the moment they are mapped.
#pragma once

#include "host/raster.h"

struct _XDisplay;
union _XEvent;

namespace zarvo {

struct TopWindowStyle {
    bool FullScreen = false;  // borderless, on top, skipping the task bar and pager
    bool Black = false;       // the server paints it black itself (a cover)
};

// Made unmapped, with the events the show reads selected on it; 0 where
// the server makes none.
unsigned long MakeTopWindow(_XDisplay* display, const Rect& area, const TopWindowStyle& style);

// Mapped and raised, back once the server has mapped it (bounded only by the
// host's watch on the server).
void MapTopWindow(_XDisplay* display, unsigned long window);
// Raised, and the window manager asked to make it the active window.
void RaiseTopWindow(_XDisplay* display, unsigned long window);
// The keyboard's focus on it, where it is viewable.
void FocusTopWindow(_XDisplay* display, unsigned long window);
// Kept above the others from now on: the window manager asked, as a client
// asks for a mapped window.
void KeepOnTop(_XDisplay* display, unsigned long window);

// A window manager's message to a window of the program's: true when it
// was a ping or a focus offer, answered here.
bool AnswerWindowManager(_XDisplay* display, const _XEvent& event);
// The window manager's close, for that window.
bool IsCloseRequest(_XDisplay* display, const _XEvent& event, unsigned long window);

// The pointer over the window shown, or as nothing.
void ShowPointerOver(_XDisplay* display, unsigned long window, bool shown);

}  // namespace zarvo
