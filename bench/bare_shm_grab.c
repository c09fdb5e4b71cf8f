/* The floor of a one-shot capture: a fresh process connects to $DISPLAY,
   makes a shared-memory segment of the root window's size, has the server
   grab the whole root into it, and exits. Prints the milliseconds from
   connecting to the grab's reply. No conversion, no file. */
#include <stdio.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(void) {
  const double t0 = now_ms();
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const size_t bytes = (size_t)s->width_in_pixels * s->height_in_pixels * 4;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return 1;
  void* data = shmat(id, NULL, 0);
  const xcb_shm_seg_t seg = xcb_generate_id(c);
  xcb_shm_attach(c, seg, (uint32_t)id, 0);
  xcb_shm_get_image_reply_t* r = xcb_shm_get_image_reply(
      c,
      xcb_shm_get_image(c, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        seg, 0),
      NULL);
  const double t1 = now_ms();
  shmctl(id, IPC_RMID, NULL);
  shmdt(data);
  if (!r) return 1;
  printf("grabbed in %.1f ms\n", t1 - t0);
  return 0;
}
