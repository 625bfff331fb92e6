/*
 * Replaces a file by way of a temporary one that a single object carries through its steps: write,
 * flushAndClose, renameTo, in that order, with the folder flushed last. The object owns the
 * descriptor and the path, so an exception at any of these steps closes and deletes what was made.
 * A failed system call up to the rename is thrown with its errno value and the path.
 */
#include "shortcut/freedesktop/atomic_file.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace shortcut::freedesktop {

namespace {

[[noreturn]] void fail(int error, const std::string& what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// Owns the temporary file until it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& file, std::filesystem::perms permissions)
    {
        std::random_device random;
        // Only a name already taken is worth another try; any other error ends the loop at once.
        // O_EXCL makes the open fail on an existing file or link instead of writing into it.
        for (int attempt = 0; attempt < 100 && descriptor_ < 0; ++attempt) {
            // Hidden, so that no menu or file manager picks it up meanwhile.
            std::string name(".");
            name += file.filename().string();
            name += '.';
            name += std::to_string(random());
            name += ".tmp";
            path_ = file.parent_path() / name;
            descriptor_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                static_cast<mode_t>(permissions));
            if (descriptor_ < 0 && errno != EEXIST) {
                fail(errno, "cannot create " + path_.string());
            }
        }
        if (descriptor_ < 0) {
            fail(EEXIST, "cannot create a temporary file beside " + file.string());
        }
    }

    // Does not run when the constructor throws, but that happens only while no file has been
    // opened, so nothing is left behind.
    ~TemporaryFile()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        if (!renamed_) {
            ::unlink(path_.c_str());
        }
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::string_view content)
    {
        while (!content.empty()) {
            const ssize_t written = ::write(descriptor_, content.data(), content.size());
            // An interrupted write is tried again, and a short one goes on with the rest: 4 of 10
            // bytes written leave 6.
            if (written < 0 && errno != EINTR) {
                fail(errno, "cannot write " + path_.string());
            }
            if (written > 0) {
                content.remove_prefix(static_cast<std::size_t>(written));
            }
        }
    }

    void flushAndClose()
    {
        // Must come before the rename, or a crash could leave the final name on a file whose data
        // never reached the disk.
        if (::fsync(descriptor_) != 0) {
            fail(errno, "cannot flush " + path_.string());
        }
        const int descriptor = descriptor_;
        // Cleared before close, even if that fails: the destructor must not close a number that
        // may since belong to another file.
        descriptor_ = -1;
        if (::close(descriptor) != 0) {
            fail(errno, "cannot close " + path_.string());
        }
    }

    void renameTo(const std::filesystem::path& file)
    {
        if (::rename(path_.c_str(), file.c_str()) != 0) {
            fail(errno, "cannot rename " + path_.string() + " to " + file.string());
        }
        // The temporary name is gone now, so the destructor has nothing to unlink.
        renamed_ = true;
    }

private:
    std::filesystem::path path_;
    int descriptor_ = -1;
    bool renamed_ = false;
};

// The rename itself reaches the disk with its folder; a failure here leaves a whole file in
// place, so it is not reported.
void flushFolder(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

void writeAtomically(
    const std::filesystem::path& file, std::string_view content, std::filesystem::perms permissions)
{
    TemporaryFile temporary(file, permissions);
    temporary.write(content);
    temporary.flushAndClose();
    temporary.renameTo(file);
    flushFolder(file.parent_path());
}

} // namespace shortcut::freedesktop
