// Sources in memory written into unnamed files.
#include "capi/source_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include "capi/library_call.h"

source_file::~source_file() {
    // Closing ends the /proc path too, so the object must outlive every opening of path_.
    if (descriptor_ >= 0) close(descriptor_);
}

kessarin_status source_file::open(const kessarin_source* source, std::string* message) {
    if (source == nullptr || source->name == nullptr) {
        return fail_call(message, KESSARIN_BAD_ARGUMENT, "A source without a name.\n");
    }
    name_ = source->name;
    if (source->text == nullptr) {
        path_ = name_;
        return KESSARIN_OK;
    }
    descriptor_ = memfd_create("kessarin-source", MFD_CLOEXEC);
    if (descriptor_ < 0) {
        return fail_call(message, KESSARIN_FILE_ERROR, "The text of \"%s\" cannot be read.\n", source->name);
    }
    // A write may take fewer bytes than asked: of 10 bytes, if 6 go first, the next call starts at
    // byte 6 and asks for 4. A length of 0 leaves an empty file.
    for (size_t done = 0; done < source->length;) {
        ssize_t written = write(descriptor_, source->text + done, source->length - done);
        if (written <= 0) {
            return fail_call(message, KESSARIN_FILE_ERROR, "The text of \"%s\" cannot be read.\n", source->name);
        }
        done += static_cast<size_t>(written);
    }
    // Opening this path makes a new file description that starts at offset 0, although the writes
    // left descriptor_ at the end.
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    return KESSARIN_OK;
}

void source_file::name_in_message(std::string* message) const {
    if (path_ == name_) return;
    // The search resumes behind the inserted name, so a name that itself contains the path cannot
    // make the loop endless.
    for (size_t at = message->find(path_); at != std::string::npos; at = message->find(path_, at + name_.size())) {
        message->replace(at, path_.size(), name_);
    }
}
