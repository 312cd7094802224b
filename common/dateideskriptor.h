#pragma once

#include <unistd.h>
#include <utility>

// A file descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& anderer) noexcept : fd_(std::exchange(anderer.fd_, -1)) {}
    Fd& operator=(Fd&& anderer) noexcept {
        std::swap(fd_, anderer.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Hands the descriptor over to the caller, who closes it.
    int Freigeben() { return std::exchange(fd_, -1); }
    bool gueltig() const { return fd_ >= 0; }

private:
    int fd_;
};
