/* The real X window test's minimise and restore: waits until a file exists (a shot the game took),
 * minimises the window that holds the keyboard focus (the game's) as its minimise button would,
 * keeps it so for a while, then brings it back as a taskbar does (_NET_ACTIVE_WINDOW) and puts the
 * pointer at a screen point, where a player's hand rests for the next press.
 * Usage: x11_minimise <file> <milliseconds away> <x> <y>; status 0 once the window was asked back,
 * 1 when the file never came, no window had the focus or there is no display. */
#include "x11_helper.h"

#include <X11/Xutil.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        fprintf(stderr, "usage: x11_minimise <file> <milliseconds away> <x> <y>\n");
        return 1;
    }
    Display* display = X11HelperOpenDisplayOnceThere("x11_minimise", argv[1]);
    if (display == NULL)
        return 1;
    Window window = None;
    int revert = RevertToNone;
    XGetInputFocus(display, &window, &revert);
    if (window == None || window == PointerRoot)
    {
        fprintf(stderr, "x11_minimise: no window has the focus\n");
        XCloseDisplay(display);
        return 1;
    }
    XIconifyWindow(display, window, DefaultScreen(display));
    XSync(display, False);
    usleep((useconds_t)atoi(argv[2]) * 1000u);
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; /* asked by a pager or taskbar */
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, atoi(argv[3]),
                 atoi(argv[4]));
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
