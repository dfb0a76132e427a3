#pragma once
// One private folder per fuzz process for the files a target reads and writes, on a memory file
// system where there is one (TMPDIR, else /dev/shm, else /tmp); removed with its files at exit.

#include <cstddef>
#include <cstdint>
#include <string>

const std::string& WorkFolder();

// Writes bytes[0..size) to `name` in the work folder and returns its full path; aborts when the
// file cannot be written (a broken fuzzing set-up, not a finding).
std::string WriteWorkFile(const char* name, const std::uint8_t* bytes, std::size_t size);
