/* Preloaded into the program for a measurement: each snd_pcm_writei() and
 * snd_pcm_drop() the sound makes is logged to the file ZARVO_ALSA_LOG names,
 * one line each: "write SECONDS FRAMES" or "drop SECONDS", on the monotonic
 * clock. ALSA itself is found where the sound module loaded it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct _snd_pcm snd_pcm_t;
typedef unsigned long snd_pcm_uframes_t;
typedef long snd_pcm_sframes_t;

static void *alsa(const char *name) {
    void *found = dlsym(RTLD_NEXT, name);
    if (found == NULL) {
        void *library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (library != NULL) found = dlsym(library, name);
    }
    return found;
}

static void say(const char *what, long frames) {
    const char *path = getenv("ZARVO_ALSA_LOG");
    if (path == NULL) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int n = frames < 0 ? snprintf(line, sizeof line, "%s %.6f\n", what,
                                        now.tv_sec + now.tv_nsec * 1e-9)
                             : snprintf(line, sizeof line, "%s %.6f %ld\n", what,
                                        now.tv_sec + now.tv_nsec * 1e-9, frames);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)!write(fd, line, (size_t)n);
    close(fd);
}

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t *pcm, const void *buffer, snd_pcm_uframes_t size) {
    snd_pcm_sframes_t (*real)(snd_pcm_t *, const void *, snd_pcm_uframes_t) =
        (snd_pcm_sframes_t (*)(snd_pcm_t *, const void *, snd_pcm_uframes_t))alsa("snd_pcm_writei");
    const snd_pcm_sframes_t wrote = real(pcm, buffer, size);
    if (wrote > 0) say("write", wrote);
    return wrote;
}

int snd_pcm_drop(snd_pcm_t *pcm) {
    int (*real)(snd_pcm_t *) = (int (*)(snd_pcm_t *))alsa("snd_pcm_drop");
    say("drop", -1);
    return real(pcm);
}
