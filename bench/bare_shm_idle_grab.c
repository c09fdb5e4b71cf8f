/* What idling costs a process that keeps everything: one connection to
   $DISPLAY and one shared-memory segment of the root window's size, kept
   from start to end. Grabs the whole root three times, sleeps the given
   seconds, grabs three times again; after each grab the segment is copied
   once into a buffer of the process (as a capture's conversion reads it).
   Prints the milliseconds of each grab and copy. Nothing is freed or made
   anew in between, so what the second round's first grab costs more than
   the others is the machine's, not the program's. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  const unsigned idle = argc > 1 ? (unsigned)atoi(argv[1]) : 40;
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const size_t bytes = (size_t)s->width_in_pixels * s->height_in_pixels * 4;
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return 1;
  void* data = shmat(id, NULL, 0);
  if (data == (void*)-1) return 1;
  const xcb_shm_seg_t seg = xcb_generate_id(c);
  xcb_shm_attach(c, seg, (uint32_t)id, 0);
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL)); /* attached */
  shmctl(id, IPC_RMID, NULL);
  unsigned char* copy = malloc(bytes);
  if (!copy) return 1;
  /* Varied bytes, so that no page of the buffer equals another. */
  for (size_t i = 0; i < bytes; ++i) copy[i] = (unsigned char)(i * 2654435761u >> 13);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      const double t0 = now_ms();
      free(xcb_shm_get_image_reply(c,
                                   xcb_shm_get_image(c, s->root, 0, 0, s->width_in_pixels, s->height_in_pixels,
                                                     ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0),
                                   NULL));
      const double t1 = now_ms();
      memcpy(copy, data, bytes);
      const double t2 = now_ms();
      printf("%s grab %.1f ms copy %.1f ms\n", round == 0 ? "warm " : "after", t1 - t0, t2 - t1);
      fflush(stdout);
    }
    if (round == 0) sleep(idle);
  }
  free(copy);
  xcb_disconnect(c);
  return 0;
}
