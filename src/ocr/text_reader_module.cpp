/*
 * Opens the text reader module once per process and hands out its entry table. text_reader locks a
 * single never-destroyed Loaded, returns the reader already opened, or tries the test path or the
 * path beside the running program; a failure is not stored, so each later call tries again.
 */
#include "ocr/text_reader_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "base/files.h"
#include "base/text.h"

#ifndef KV_OCR_MODULE_DIR
// Without the build setting the module is looked for in the program's own folder.
#define KV_OCR_MODULE_DIR "."
#endif

namespace kv {
namespace {

struct Loaded {
  std::mutex mu;
  const KvTextReader* reader = nullptr;  // kept open for the life of the process
  std::string path_for_testing;
};

Loaded& loaded() {
  static Loaded* l = new Loaded;  // never destroyed: workers may read at exit
  return *l;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

const KvTextReader* open_reader(const std::string& path, std::string& problem) {
  // Only a path with a slash: dlopen never searches for it.
  if (path.empty() || path.front() != '/') {
    problem = "Text recognition isn't installed: " KV_TEXT_READER_MODULE_NAME " is missing";
    return nullptr;
  }
  struct stat st {};
  // Only a missing file gets the not-installed message; any other stat failure goes on to dlopen,
  // whose error is then reported.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    problem = "Text recognition isn't installed: " KV_TEXT_READER_MODULE_NAME " is missing";
    return nullptr;
  }
  // RTLD_NOW resolves every symbol at open, so a missing dependency fails here rather than during
  // a read.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = ::dlerror();
    problem = std::string("Couldn't load text recognition: ") + (why ? why : path);
    return nullptr;
  }
  auto entry = reinterpret_cast<KvTextReaderFn>(::dlsym(library, KV_TEXT_READER_SYMBOL));
  const KvTextReader* reader = entry ? entry() : nullptr;
  // On success the library is never closed, which keeps the returned table valid.
  if (!reader || reader->abi != KV_TEXT_READER_ABI || !reader->read_page) {
    ::dlclose(library);
    problem = "Couldn't load text recognition: " + path + " belongs to another version of Kestrovin";
    return nullptr;
  }
  return reader;
}

}  // namespace

std::string text_reader_module_path() {
  const auto exe = running_executable_path();
  // An empty path makes open_reader report the module as missing.
  if (!exe || exe->empty() || exe->front() != '/') return {};
  return join_path(join_path(folder_of(*exe), KV_OCR_MODULE_DIR), KV_TEXT_READER_MODULE_NAME);
}

const KvTextReader* text_reader(std::string* problem) {
  Loaded& l = loaded();
  std::lock_guard<std::mutex> lock(l.mu);
  if (l.reader) return l.reader;
  std::string why;
  l.reader = open_reader(l.path_for_testing.empty() ? text_reader_module_path() : l.path_for_testing, why);
  if (!l.reader && problem) *problem = why;
  return l.reader;
}

void use_text_reader_module_for_testing(const std::string& path) {
  Loaded& l = loaded();
  std::lock_guard<std::mutex> lock(l.mu);
  l.path_for_testing = path;
}

}  // namespace kv
