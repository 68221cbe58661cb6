/* A stand-in for a screen-saver host in the end-to-end tests: it makes a black
 * window (320 x 240 unless told otherwise), prints its X11 id on standard output
 * and then obeys one command per line of standard input:
 *
 *   resize W H   gives the window a new size
 *   destroy      destroys the window (the program keeps running)
 *   quit         ends the program
 *
 * Like a real host it selects pointer and key input on its window, so a guest
 * that asked for the same input on it would fail.
 *
 * Usage: host_window [WIDTH HEIGHT [X Y]] */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  unsigned width = argc > 2 ? (unsigned)atoi(argv[1]) : 320;
  unsigned height = argc > 2 ? (unsigned)atoi(argv[2]) : 240;
  int x = argc > 4 ? atoi(argv[3]) : 0;
  int y = argc > 4 ? atoi(argv[4]) : 0;
  Display* d = XOpenDisplay(NULL);
  if (d == NULL) {
    fprintf(stderr, "host_window: cannot open the display\n");
    return 1;
  }
  int screen = DefaultScreen(d);
  XSetWindowAttributes attrs;
  memset(&attrs, 0, sizeof attrs);
  attrs.background_pixel = BlackPixel(d, screen);
  attrs.override_redirect = True; /* placed exactly where asked, without a window manager's say */
  attrs.event_mask = ButtonPressMask | ButtonReleaseMask | KeyPressMask | ExposureMask;
  Window w = XCreateWindow(d, RootWindow(d, screen), x, y, width, height, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attrs);
  XMapRaised(d, w);
  XSync(d, False);
  printf("0x%lx\n", (unsigned long)w);
  fflush(stdout);

  char line[128];
  while (fgets(line, sizeof line, stdin) != NULL) {
    unsigned nw = 0, nh = 0;
    if (sscanf(line, "resize %u %u", &nw, &nh) == 2 && nw > 0 && nh > 0) {
      XResizeWindow(d, w, nw, nh);
    } else if (strncmp(line, "destroy", 7) == 0) {
      XDestroyWindow(d, w);
    } else if (strncmp(line, "quit", 4) == 0) {
      break;
    }
    XSync(d, False);
    /* Input that reached the window is of no interest: drop it. */
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
    }
    printf("ok\n");
    fflush(stdout);
  }
  XCloseDisplay(d);
  return 0;
}
