// The console of the text mode: standard error, standard output, the key
// wait and the line read. Both reads go through the buffered standard input
// so that they take the bytes of a script in order.
//
// Messages are advice: a message that cannot be written (a closed pipe, a
// full disk) is lost and the run goes on. The key wait on a terminal keeps
// the terminal in key mode only while it waits, and puts it back whenever
// the process ends, stops or continues meanwhile.
#include "terminal/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The bytes of one key (an arrow's escape sequence, a character of several
// bytes) come from the terminal together; bytes that follow the first
// within this many milliseconds belong to the same key. Far less than any
// typist's gap between two keys.
constexpr int KEY_BYTES_GAP_MS = 10;
// A key held down repeats; the bytes of one key never take longer than this
// many gaps, so a held key cannot keep the wait from ending.
constexpr int MOST_KEY_GAPS = 20;

// The terminal settings to put back if a signal ends or stops the process
// while the key wait has the terminal in key mode, and the key mode to put
// back when it continues. Only the key wait and its signal handlers touch
// them.
struct termios saved_terminal;
struct termios key_mode_terminal;
volatile sig_atomic_t terminal_changed = 0;

const int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int RESTORING_SIGNAL_COUNT = 4;

// Whether this process is in the terminal's foreground: only then may it
// change the terminal's settings (from the background it would be stopped).
bool is_in_foreground() {
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Puts the terminal back and lets the signal end the process as it would
// have without the handler.
void restore_terminal_and_reraise(int signal_number) {
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// Ctrl-Z during the wait: the terminal goes back to line mode for the shell,
// then the process stops for real. It continues here after "fg" (or any
// SIGCONT), where the handler is put back.
void restore_terminal_and_stop(int) {
    int saved_errno = errno;
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    raise(SIGTSTP);  // pending while this handler blocks it
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here
    // Continued, or never stopped (the system drops the stop of an orphaned
    // process group): key mode again either way.
    if (terminal_changed && is_in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &key_mode_terminal);
    struct sigaction handler = {};
    handler.sa_handler = restore_terminal_and_stop;
    handler.sa_flags = SA_RESTART;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGTSTP, &handler, nullptr);
    errno = saved_errno;
}

// The process continues (after Ctrl-Z, or a stop from outside): the shell
// has put the terminal in line mode, so key mode comes back, if the process
// is in the foreground (in the background, the read that follows stops it
// again, and it comes back here once it is in the foreground).
void return_to_key_mode(int) {
    int saved_errno = errno;
    if (terminal_changed && is_in_foreground()) tcsetattr(STDIN_FILENO, TCSANOW, &key_mode_terminal);
    errno = saved_errno;
}

// The signal handlers of the key wait, set at its start and put back at its
// end: they exist only while the terminal is in key mode.
struct key_wait_handlers {
    struct sigaction ending[RESTORING_SIGNAL_COUNT];
    struct sigaction stop;
    struct sigaction resume;
};

void set_key_wait_handlers(key_wait_handlers* previous) {
    struct sigaction handler = {};
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;  // a stop and continue must not end the read of the key
    handler.sa_handler = restore_terminal_and_reraise;
    for (int i = 0; i < RESTORING_SIGNAL_COUNT; ++i) sigaction(restoring_signals[i], &handler, &previous->ending[i]);
    handler.sa_handler = restore_terminal_and_stop;
    sigaction(SIGTSTP, &handler, &previous->stop);
    handler.sa_handler = return_to_key_mode;
    sigaction(SIGCONT, &handler, &previous->resume);
}

void put_back_handlers(const key_wait_handlers* previous) {
    for (int i = 0; i < RESTORING_SIGNAL_COUNT; ++i) sigaction(restoring_signals[i], &previous->ending[i], nullptr);
    sigaction(SIGTSTP, &previous->stop, nullptr);
    sigaction(SIGCONT, &previous->resume, nullptr);
}

// After the first byte of a key: throws away the rest of the key, both what
// the stream has buffered already and what the terminal still holds or
// sends within the gap, so none of it becomes the start of the next line.
void discard_rest_of_key() {
    __fpurge(stdin);
    pollfd terminal = {STDIN_FILENO, POLLIN, 0};
    for (int gaps = 0; gaps < MOST_KEY_GAPS; ++gaps) {
        tcflush(STDIN_FILENO, TCIFLUSH);
        if (poll(&terminal, 1, KEY_BYTES_GAP_MS) <= 0) break;
    }
}

// One key from a terminal: no echo, no line editing, signals still on. The
// whole key is taken, however many bytes it sends.
void wait_terminal_key() {
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
        std::getc(stdin);
        return;
    }
    key_mode_terminal = saved_terminal;
    key_mode_terminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    key_mode_terminal.c_cc[VMIN] = 1;
    key_mode_terminal.c_cc[VTIME] = 0;
    key_wait_handlers previous;
    set_key_wait_handlers(&previous);
    terminal_changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &key_mode_terminal);
    int c = std::getc(stdin);
    if (c != EOF) discard_rest_of_key();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    put_back_handlers(&previous);
}

// Writes a formatted text to stream at once. A text that cannot be
// written is lost, nothing more: the stream's error is cleared so that the
// next one is tried afresh.
void write_now(FILE* stream, const char* format, va_list arguments) {
    std::vfprintf(stream, format, arguments);
    std::fflush(stream);
    std::clearerr(stream);
}

}  // namespace

void open_missing_standard_streams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is this one, since those below are open.
        int opened = open("/dev/null", O_RDWR);
        if (opened != descriptor) _exit(1);  // no /dev/null: nowhere even to say so
    }
}

void write_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_now(stderr, format, arguments);
    va_end(arguments);
}

int is_message_terminal() {
    return isatty(STDERR_FILENO);
}

void write_output(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_now(stdout, format, arguments);
    va_end(arguments);
}

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef KESSARIN_FUZZING
    throw process_end{status};
#else
    std::exit(status);
#endif
}

void end_with_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    write_now(stderr, format, arguments);
    va_end(arguments);
    end_process(1);
}

void end_on_engine_error(const engine_error* error) {
    write_message("%s", error->message);
    end_process(error->status != 0 ? error->status : 1);
}

void wait_key() {
    if (isatty(STDIN_FILENO)) {
        wait_terminal_key();
    } else {
        std::getc(stdin);  // one byte; at the end of input it returns at once
    }
}

int read_line(char* buffer, size_t size) {
    size_t kept = 0;
    int whole = 1;
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
        if (kept + 1 < size) {
            buffer[kept++] = static_cast<char>(c);
        } else {
            whole = 0;
        }
    }
    buffer[kept] = '\0';
    return whole;
}
