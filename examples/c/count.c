/* Steps the example 100 generations and prints the nine state counts. */
#include <stdio.h>
#include <kessarin/kessarin.h>

int main(void) {
    kessarin_error error;
    kessarin_source rule = {"rulekess", NULL, 0}, image = {"13-2.img", NULL, 0};
    kessarin_space* space = kessarin_open(200, 200, &rule, &error);
    int64_t counts[KESSARIN_STATES];
    /* A failed open leaves no handle to keep the message, so it comes from error; the comma makes
       main return 1. */
    if (space == NULL) return fputs(error.message, stderr), 1;
    /* The chain stops at the first failure, whose message is printed before the close because the
       handle owns it. */
    if (kessarin_place(space, &image, 1) != KESSARIN_OK || kessarin_step(space, 100, 0) != KESSARIN_OK ||
        kessarin_counts(space, counts) != KESSARIN_OK)
        return fputs(kessarin_last_error(space), stderr), kessarin_close(space), 1;
    for (int s = 0; s < KESSARIN_STATES; ++s) printf(s ? " %lld" : "%lld", (long long)counts[s]);
    printf("\n");
    kessarin_close(space);
    return 0;
}
