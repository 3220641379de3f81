#include "app/UsedFiles.h"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "output/OutputPath.h"

namespace prplay {

namespace {

int addLibrary(dl_phdr_info *info, size_t, void *opaque) {
    auto *used = static_cast<std::vector<UsedFile> *>(opaque);
    // The program itself has no name here, and the kernel's vDSO no file.
    const std::string name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    UsedFile file;
    if (!name.empty() &&
        usedFile(name, "the library " + name + ", which the run has loaded", &file)) {
        used->push_back(file);
    }
    return 0;
}

}  // namespace

bool outputSparesArguments(const Options &options, std::string *error) {
    if (options.output.empty()) {
        return true;
    }
    std::vector<std::string> named = options.segments;
    if (options.input != "-") {
        named.insert(named.begin(), options.input);
    }
    named.insert(named.end(), options.keysFiles.begin(), options.keysFiles.end());
    if (!options.initData.empty()) {
        named.push_back(options.initData);
    }
    std::vector<UsedFile> used;
    for (const std::string &name : named) {
        UsedFile file;
        if (usedFile(name, "the input file " + name, &file)) {
            used.push_back(file);
        }
    }
    struct stat input {};
    if (options.input == "-" && fstat(STDIN_FILENO, &input) == 0) {
        used.push_back(UsedFile{"the file standard input reads",
                                static_cast<uint64_t>(input.st_dev),
                                static_cast<uint64_t>(input.st_ino)});
    }
    return checkOutputPath(used, options.output, error);
}

bool outputSparesLoadedLibraries(const Options &options, std::string *error) {
    if (options.output.empty()) {
        return true;
    }
    std::vector<UsedFile> used;
    dl_iterate_phdr(addLibrary, &used);
    UsedFile program;
    if (usedFile("/proc/self/exe", "prplay itself", &program)) {
        used.push_back(program);
    }
    return checkOutputPath(used, options.output, error);
}

}  // namespace prplay
