/*
 * Implements the WavDisk interface over POSIX calls and holds the disk that callers get from
 * CurrentWavDisk. Each operation returns 0 or an errno value, and Describe turns that number into
 * the system's text. A process-wide pointer starts at the one real disk and is changed by
 * SetWavDisk. Rename falls back to copy-then-unlink when source and target are on different file
 * systems. ReadAt and WriteAt loop over pread and pwrite, retrying on EINTR, until the count is
 * done, end of file is reached or a write makes no progress.
 */
#include "audio/WavDisk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// st_mtim's seconds and nanoseconds are added, then cast to system_clock's tick, which truncates
// wherever the clock is coarser than a nanosecond.
std::chrono::system_clock::time_point ModificationOf(const struct stat& info)
{
    const auto sinceEpoch = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

class PosixWavDisk : public WavDisk
{
public:
    bool Exists(const std::string& path) override
    {
        struct stat info{};
        // lstat examines a symbolic link itself, so a link whose target is gone still counts as
        // existing.
        return ::lstat(path.c_str(), &info) == 0;
    }

    int Remove(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

    int Rename(const std::string& from, const std::string& to) override
    {
        if (::rename(from.c_str(), to.c_str()) == 0)
            return 0;
        // Only EXDEV, meaning different file systems, takes the copy path; any other failure is
        // returned unchanged.
        if (errno != EXDEV)
            return errno;
        // The recordings folder and the chosen folder lie on different file systems.
        std::error_code error;
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            // The partial copy is removed so no half-written file is left at the destination; this
            // removal's own error is ignored so the copy's error is reported.
            std::filesystem::remove(to);
            return error.value();
        }
        // The source is unlinked only after a full copy; if that unlink fails, both files remain
        // and errno is returned.
        return Remove(from);
    }

    bool StillNamed(int handle, const std::string& path) override
    {
        struct stat open{}, named{};
        // Device and inode must both match; stat follows links, so a link at path to the open file
        // also counts.
        return ::fstat(handle, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
               open.st_ino == named.st_ino;
    }

    int Open(const std::string& path, Access access, int& handle) override
    {
        handle = ::open(path.c_str(), FlagsFor(access) | O_CLOEXEC, 0644);
        if (handle < 0)
            return errno;
        // Only ReadOnly handles are checked to be regular files.
        if (access != Access::ReadOnly)
            return 0;
        struct stat info{};
        // A FIFO opens at once because of O_NONBLOCK, then fails S_ISREG, so its handle is closed
        // and NotRegularFile is returned.
        const int error = ::fstat(handle, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : NotRegularFile;
        if (error != 0) {
            ::close(handle);
            handle = -1;
        }
        return error;
    }

    static int FlagsFor(Access access)
    {
        switch (access) {
        case Access::CreateReadWrite:
            return O_RDWR | O_CREAT | O_TRUNC;
        case Access::ReadWriteExisting:
            return O_RDWR;
        case Access::ReadOnly:
            break;
        }
        // O_NOCTTY stops an opened terminal device from becoming the controlling terminal.
        return O_RDONLY | O_NONBLOCK | O_NOCTTY;
    }

    int Close(int handle) override { return ::close(handle) == 0 ? 0 : errno; }

    int Length(int handle, int64_t& length) override
    {
        struct stat info{};
        if (::fstat(handle, &info) != 0)
            return errno;
        length = info.st_size;
        return 0;
    }

    int Modified(int handle, std::chrono::system_clock::time_point& when) override
    {
        struct stat info{};
        if (::fstat(handle, &info) != 0)
            return errno;
        when = ModificationOf(info);
        return 0;
    }

    int FileModified(const std::string& path, std::chrono::system_clock::time_point& when) override
    {
        struct stat info{};
        if (::stat(path.c_str(), &info) != 0)
            return errno;
        when = ModificationOf(info);
        return 0;
    }

    int Truncate(int handle, int64_t length) override
    {
        while (::ftruncate(handle, length) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

    int WriteAt(int handle, int64_t offset, const uint8_t* data, int32_t count) override
    {
        while (count > 0) {
            const ssize_t written = ::pwrite(handle, data, static_cast<size_t>(count), offset);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (written == 0)
                return ENOSPC;  // nothing more can be written: never spin
            data += written;
            offset += written;
            count -= static_cast<int32_t>(written);
        }
        return 0;
    }

    int ReadAt(int handle, int64_t offset, uint8_t* data, int32_t count, int32_t& got) override
    {
        got = 0;
        while (got < count) {
            // With a count of 100 and a first read of 60 bytes, the next call asks for 40 bytes at
            // offset+60 into data+60.
            const ssize_t read = ::pread(handle, data + got, static_cast<size_t>(count - got), offset + got);
            if (read < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (read == 0)
                break;
            got += static_cast<int32_t>(read);
        }
        return 0;
    }
};

PosixWavDisk realDisk;
WavDisk* currentDisk = &realDisk;

} // namespace

std::string WavDisk::Describe(int error)
{
    return std::strerror(error);
}

WavDisk& CurrentWavDisk()
{
    return *currentDisk;
}

void SetWavDisk(WavDisk* disk)
{
    // nullptr falls back to the real disk, so currentDisk is never null.
    currentDisk = disk ? disk : &realDisk;
}
