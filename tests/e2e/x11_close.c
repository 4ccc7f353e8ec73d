/* The real X window test's close through the window manager: waits until a file exists (a shot the
 * game took), asks the window manager to close the game's window (_NET_CLOSE_WINDOW, what its
 * close button and Alt+F4 do), then looks every 10 ms until the window no longer shows. Writes to
 * the output file the looks it took and whether the game still ran when its window had gone.
 * Usage: x11_close <file> <output>; status 0 once the window has gone, 1 when it stayed 60 s, the
 * file never came, no window was managed or there is no display. */
#include "x11_helper.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

static int gGone = 0;

static int NoteGone(Display* display, XErrorEvent* error)
{
    (void)display;
    (void)error;
    gGone = 1;
    return 0;
}

/* The first item of a window's property of `type` (a window, a number), 0 when it has none. */
static unsigned long Property(Display* display, Window window, const char* name, Atom type)
{
    Atom got = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = NULL;
    unsigned long first = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, type,
                           &got, &format, &count, &after, &value) == Success &&
        value != NULL && count > 0)
        first = ((unsigned long*)value)[0];
    if (value != NULL)
        XFree(value);
    return first;
}

/* The client the window manager lists first, or None when it lists none within 10 s. */
static Window ManagedWindow(Display* display)
{
    for (int waited = 0; waited < 1000; ++waited)
    {
        const Window found =
            (Window)Property(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
        if (found != None)
            return found;
        usleep(10000);
    }
    return None;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: x11_close <file> <output>\n");
        return 1;
    }
    Display* display = X11HelperOpenDisplayOnceThere("x11_close", argv[1]);
    if (display == NULL)
        return 1;
    const Window window = ManagedWindow(display);
    if (window == None)
    {
        fprintf(stderr, "x11_close: no window is managed\n");
        return 1;
    }
    /* The process the window names as its own. */
    const long pid = (long)Property(display, window, "_NET_WM_PID", XA_CARDINAL);
    XSetErrorHandler(NoteGone);

    XEvent close;
    memset(&close, 0, sizeof close);
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = CurrentTime;
    close.xclient.data.l[1] = 2; /* asked for by the player */
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &close);
    XSync(display, False);

    int looks = 0;
    for (; looks < 6000; ++looks)
    {
        XWindowAttributes attributes;
        gGone = 0;
        const Status got = XGetWindowAttributes(display, window, &attributes);
        XSync(display, False);
        if (gGone || got == 0 || attributes.map_state != IsViewable)
            break;
        usleep(10000);
    }
    const int running = pid > 0 && kill((pid_t)pid, 0) == 0;
    FILE* output = fopen(argv[2], "w");
    if (output != NULL)
    {
        fprintf(output, "%d %s\n", looks, running ? "running" : "ended");
        fclose(output);
    }
    XCloseDisplay(display);
    return looks < 6000 ? 0 : 1;
}
