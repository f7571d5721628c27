/* The plain peer of kessarin for the start-up and saving benchmarks: what a
 * plain C program does with the same files, with simple loops and nothing
 * clever. It reads the rule file and one image file a character at a time
 * (carriage returns skipped, the byte after each taken unchanged, Ctrl-Z
 * ending the file; the image measured in pieces of 4999 and placed at the
 * centre), completes the table as kessarin does, steps the torus literally
 * (five reads with row and column tests, one look-up, one write a cell),
 * and writes the image file a character at a time into a buffered stream.
 *
 * Usage: kessarin_peer RULE IMAGE WIDTH HEIGHT GENERATIONS [SAVE]
 * Writes the time of each phase in milliseconds to standard error:
 * "read R\nstep S\nwrite W\n". A fault in a file ends with status 1. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define STATES 9
#define SITUATIONS (STATES * STATES * STATES * STATES * STATES)
#define UNDEFINED (-1)

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void fail(const char *what, const char *name) {
    fprintf(stderr, "kessarin_peer: %s: %s\n", name, what);
    exit(1);
}

/* The next character of a text file, or EOF. */
static int text_char(FILE *file, int *ended) {
    int c;
    if (*ended) return EOF;
    c = getc(file);
    if (c == '\r') return getc(file);
    if (c == 0x1A || c == EOF) {
        *ended = 1;
        return EOF;
    }
    return c;
}

static int index_of(int c, int t, int r, int b, int l) {
    return (((c * STATES + t) * STATES + r) * STATES + b) * STATES + l;
}

static int complete(int c, int t, int r, int b, int l) {
    int n[4], k, next_to_8 = 0, next_to_2_to_7 = 0;
    n[0] = t; n[1] = r; n[2] = b; n[3] = l;
    for (k = 0; k < 4; ++k) {
        if (n[k] == 8) next_to_8 = 1;
        if (n[k] >= 2 && n[k] <= 7) next_to_2_to_7 = 1;
    }
    if (c == 8) return 0;
    if (next_to_8) {
        if (c == 0 || c == 1) return next_to_2_to_7 ? 8 : c;
        if (c == 2 || c == 3 || c == 5) return 0;
        return 1;
    }
    return c == 0 ? 0 : 8;
}

static void read_rules(int *table, const char *name) {
    FILE *file = fopen(name, "rb");
    char line[255];
    int ended = 0, length, i, c, t, r, b, l, s;
    if (file == NULL) fail("cannot be opened", name);
    for (i = 0; i < SITUATIONS; ++i) table[i] = UNDEFINED;
    for (;;) {
        length = 0;
        while (length < 255) {
            int ch = text_char(file, &ended);
            if (ch == EOF) break;
            line[length++] = (char)ch;
            if (ch == '\n') break;
        }
        if (length == 0) break;
        if (length < 6) continue;
        for (i = 0; i < 6 && line[i] >= '0' && line[i] <= '8'; ++i) {}
        if (i < 6) continue;
        c = line[0] - '0'; t = line[1] - '0'; r = line[2] - '0';
        b = line[3] - '0'; l = line[4] - '0'; s = line[5] - '0';
        if (table[index_of(c, t, r, b, l)] != UNDEFINED) fail("a situation is defined twice", name);
        table[index_of(c, t, r, b, l)] = s;
        table[index_of(c, r, b, l, t)] = s;
        table[index_of(c, b, l, t, r)] = s;
        table[index_of(c, l, t, r, b)] = s;
    }
    fclose(file);
    for (c = 0; c < STATES; ++c)
        for (t = 0; t < STATES; ++t)
            for (r = 0; r < STATES; ++r)
                for (b = 0; b < STATES; ++b)
                    for (l = 0; l < STATES; ++l)
                        if (table[index_of(c, t, r, b, l)] == UNDEFINED)
                            table[index_of(c, t, r, b, l)] = complete(c, t, r, b, l);
}

static void read_image(int *plane, long width, long height, const char *name) {
    FILE *file = fopen(name, "rb");
    long w = 0, n = 0, piece = 0, left, top, x, y;
    int ended = 0, c;
    if (file == NULL) fail("cannot be opened", name);
    while ((c = text_char(file, &ended)) != EOF) {
        ++piece;
        if (c == '\n' || piece == 4999) {
            long piece_width = c == '\n' ? piece - 1 : piece;
            if (piece_width > w) w = piece_width;
            ++n;
            piece = 0;
        }
    }
    if (piece > 0) {
        if (piece > w) w = piece;
        ++n;
    }
    fclose(file);
    left = width / 2 - w / 2;
    top = height / 2 - n / 2;
    if (left < 0 || left + w > width || top < 0 || top + n > height) fail("sticks out", name);
    file = fopen(name, "rb");
    if (file == NULL) fail("cannot be opened", name);
    ended = 0;
    x = left;
    y = top;
    while ((c = text_char(file, &ended)) != EOF) {
        if (c == '\n') {
            ++y;
            x = left;
            continue;
        }
        if (c != ' ' && (c < '0' || c > '8')) fail("illegal state", name);
        if (x >= width || y >= height) fail("sticks out", name);
        plane[y * width + x] = c == ' ' ? 0 : c - '0';
        ++x;
    }
    fclose(file);
}

static void step(const int *table, const int *now, int *next, long width, long height) {
    long x, y;
    for (y = 0; y < height; ++y) {
        long up = y == 0 ? height - 1 : y - 1, down = y == height - 1 ? 0 : y + 1;
        for (x = 0; x < width; ++x) {
            long left = x == 0 ? width - 1 : x - 1, right = x == width - 1 ? 0 : x + 1;
            next[y * width + x] = table[index_of(now[y * width + x], now[up * width + x], now[y * width + right],
                                                 now[down * width + x], now[y * width + left])];
        }
    }
}

static void write_image(const int *plane, long width, long height, const char *name) {
    FILE *file = fopen(name, "w");
    long x, y;
    if (file == NULL) fail("cannot be opened", name);
    for (y = 0; y < height; ++y) {
        for (x = 0; x < width; ++x) putc(plane[y * width + x] == 0 ? ' ' : '0' + plane[y * width + x], file);
        putc('\n', file);
    }
    if (fclose(file) != 0) fail("cannot be written", name);
}

int main(int argc, char **argv) {
    long width, height, generations, g;
    int *table, *planes[2];
    double start, read_end, step_end, write_end;
    if (argc < 6) {
        fprintf(stderr, "usage: kessarin_peer RULE IMAGE WIDTH HEIGHT GENERATIONS [SAVE]\n");
        return 2;
    }
    width = atol(argv[3]);
    height = atol(argv[4]);
    generations = atol(argv[5]);
    start = now_ms();
    table = malloc(sizeof(int) * SITUATIONS);
    planes[0] = calloc((size_t)(width * height), sizeof(int));
    planes[1] = calloc((size_t)(width * height), sizeof(int));
    if (table == NULL || planes[0] == NULL || planes[1] == NULL) fail("no memory", "planes");
    read_rules(table, argv[1]);
    read_image(planes[0], width, height, argv[2]);
    read_end = now_ms();
    for (g = 0; g < generations; ++g) {
        int *swap;
        step(table, planes[0], planes[1], width, height);
        swap = planes[0];
        planes[0] = planes[1];
        planes[1] = swap;
    }
    step_end = now_ms();
    if (argc > 6) write_image(planes[0], width, height, argv[6]);
    write_end = now_ms();
    fprintf(stderr, "read %.3f\nstep %.3f\nwrite %.3f\n", read_end - start, step_end - read_end,
            write_end - step_end);
    return 0;
}
