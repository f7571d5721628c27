// A kessarin_source as the engine's readers take it today: a file name.
// A source with its text in memory becomes an unnamed file (memfd) read
// through its /proc path, until the readers read from memory; messages
// that name that path are given the source's name back.
#pragma once

#include <string>

#include "capi/kessarin_exports.h"

class source_file {
  public:
    source_file() = default;
    ~source_file();
    source_file(const source_file&) = delete;
    source_file& operator=(const source_file&) = delete;

    // Called before a reader: the path to read source from. Returns
    // KESSARIN_OK, or a status with its message in *message when the
    // source has no name or its text cannot be put into a file.
    kessarin_status open(const kessarin_source* source, std::string* message);

    // The path the reader is given.
    const char* path() const { return path_.c_str(); }

    // Called after a reader failed: the path in *message replaced by the
    // source's name.
    void name_in_message(std::string* message) const;

  private:
    std::string path_;
    std::string name_;
    int descriptor_ = -1;
};
