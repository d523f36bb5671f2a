#pragma once

#include "platform/runtime/FileSystemEventStream.h"
#include "platform/runtime/MountTableWatch.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tandrel::testing {

// File-system event streams played by hand: the test hands each running stream its events,
// and says what a stream cannot hear.
class FakeStreams {
public:
    class Stream final : public platform::FileSystemEventStream {
    public:
        Stream(FakeStreams &owner, std::filesystem::path folder, Callback callback)
            : owner_(owner), folder_(std::move(folder)) {
            owner_.callbacks_[folder_].emplace_back(this, std::move(callback));
        }
        ~Stream() override {
            auto &running = owner_.callbacks_[folder_];
            std::erase_if(running, [this](const auto &stream) { return stream.first == this; });
            if (running.empty()) {
                owner_.callbacks_.erase(folder_);
            }
        }

        // As a real stream's: once said, it stays for the life of the stream.
        std::optional<std::string> limitation() const override {
            if (const auto limited = owner_.limitations.find(folder_);
                !said_ && limited != owner_.limitations.end()) {
                said_ = limited->second;
            }
            return said_;
        }

    private:
        FakeStreams &owner_;
        std::filesystem::path folder_;
        mutable std::optional<std::string> said_;
    };

    platform::FileSystemEventStream::Factory factory() {
        return [this](const std::filesystem::path &folder,
                      platform::FileSystemEventStream::Callback callback) {
            ++opened;
            return std::make_unique<Stream>(*this, folder, std::move(callback));
        };
    }
    bool isRunning(const std::filesystem::path &folder) const {
        return callbacks_.contains(folder);
    }
    // Delivers the events to the folder's running stream (the one opened last, when two run);
    // nothing when none runs. The stream may be destroyed by its delivery (its folder gone,
    // say).
    void deliver(const std::filesystem::path &folder,
                 const std::vector<platform::FileSystemEvent> &events) {
        if (const auto stream = callbacks_.find(folder); stream != callbacks_.end()) {
            const platform::FileSystemEventStream::Callback callback = stream->second.back().second;
            callback(events);
        }
    }

    int opened = 0;
    // What the streams of these folders cannot hear, and why.
    std::map<std::filesystem::path, std::string> limitations;

private:
    std::map<std::filesystem::path,
             std::vector<std::pair<const Stream *, platform::FileSystemEventStream::Callback>>>
        callbacks_;
};

// The mount table played by hand: the test says when it changes.
class FakeMountTable {
public:
    class Watch final : public platform::MountTableWatch {
    public:
        Watch(FakeMountTable &owner, Callback callback) : owner_(owner) {
            owner_.callback_ = std::move(callback);
        }
        ~Watch() override { owner_.callback_ = nullptr; }

    private:
        FakeMountTable &owner_;
    };

    platform::MountTableWatch::Factory factory() {
        return [this](platform::MountTableWatch::Callback callback) {
            return std::make_unique<Watch>(*this, std::move(callback));
        };
    }
    void change() {
        if (callback_) {
            const platform::MountTableWatch::Callback callback = callback_;
            callback();
        }
    }

private:
    platform::MountTableWatch::Callback callback_;
};

} // namespace tandrel::testing
