// A fresh temporary folder per test, and small helpers over the exports.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KeyIndex.h"

// One record read by a reading operation.
struct KeyRead {
    // What the export returned. When it is 0, key and data stay empty, while position holds
    // whatever the call left of the value passed in.
    int ok = 0;
    std::string key;
    int position = 0;
    std::string data;
};

// Keeps the handles still open in clients_ so that TearDown can free them even when a test stops
// early. A test that frees a client itself should do so through Free, or the handle would be freed
// again at the end.
class KeyIndexTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // In memory where the machine has it: the write levels flush often.
        const std::filesystem::path base = access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm")
                                                                         : std::filesystem::temp_directory_path();
        // The process id and test name keep parallel runs apart. The name of a parameterized test
        // contains a slash, as in "/0", so the path may be two levels deep; create_directories
        // makes both.
        dir_ = base / ("keyindex-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override
    {
        // Clients are freed first, since freeing one can still write to its file in the folder
        // removed next.
        for (int h : clients_) libFreeClient(h);
        std::filesystem::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // A client that the fixture frees at the end.
    int Client(const std::string& name, int keyMode = 0, int share = 1, int access = 2)
    {
        const int h = libNewClient(Path(name).c_str(), keyMode, share, access);
        // A 0 means that no client was made, so there is nothing to free later; tests check for it
        // themselves.
        if (h) clients_.push_back(h);
        return h;
    }
    void Free(int h)
    {
        libFreeClient(h);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), h), clients_.end());
    }

    static std::vector<std::uint8_t> ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened gives an empty vector, not an error. Only what has reached
        // the file is seen, not what a client still holds in memory.
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Stores a record under a NUL-terminated key; 1 or 0 as the export says.
    static int Insert(int h, int table, const std::string& key, int position, const std::string& data)
    {
        // The export takes a non-const key, so it gets a copy with the NUL added. The position is
        // a by-value parameter, so a change made to it through the pointer is not seen by the
        // caller.
        std::vector<unsigned char> k(key.begin(), key.end());
        k.push_back(0);
        unsigned length = static_cast<unsigned>(data.size());
        return KeyIndexFunc(KI_INSERT, h, table, k.data(), &position, reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())),
                            &length);
    }
    static int Replace(int h, int table, const std::string& key, int position, const std::string& data)
    {
        std::vector<unsigned char> k(key.begin(), key.end());
        k.push_back(0);
        unsigned length = static_cast<unsigned>(data.size());
        // Succeeds only where both key and position match a stored record; the same key under
        // another position gives 0.
        return KeyIndexFunc(KI_REPLACE, h, table, k.data(), &position, reinterpret_cast<unsigned char*>(const_cast<char*>(data.data())),
                            &length);
    }
    static int Delete(int h, int table, const std::string& key, int position)
    {
        std::vector<unsigned char> k(key.begin(), key.end());
        k.push_back(0);
        unsigned length = 0;
        return KeyIndexFunc(KI_DELETE, h, table, k.data(), &position, nullptr, &length);
    }

    using Read = KeyRead;
    static Read Find(int h, int table, const std::string& key, int position, int op = KI_FIND_COPY)
    {
        Read r;
        unsigned char k[256] = {};
        // The buffer is also where the found key comes back. Key and NUL must fit in its 256
        // bytes; there is no check here.
        std::memcpy(k, key.c_str(), key.size() + 1);
        std::vector<unsigned char> buffer(30000);
        // Goes in as the room in the buffer and comes back as the record's length, which can
        // exceed the bytes copied when the room is short. 30000 is above the longest record that
        // can be stored, 29999 bytes, so the assign below stays inside the buffer.
        unsigned length = static_cast<unsigned>(buffer.size());
        r.position = position;
        r.ok = KeyIndexFunc(op, h, table, k, &r.position, buffer.data(), &length);
        if (r.ok) {
            r.key = reinterpret_cast<char*>(k);
            r.data.assign(reinterpret_cast<char*>(buffer.data()), length);
        }
        return r;
    }
    // Ops 3 to 6; for 4 and 5 the key and position of the last read go in.
    static Read Step(int h, int table, int op, const Read& from = Read())
    {
        Read r;
        unsigned char k[256] = {};
        std::memcpy(k, from.key.c_str(), from.key.size() + 1);
        std::vector<unsigned char> buffer(30000);
        unsigned length = static_cast<unsigned>(buffer.size());
        r.position = from.position;
        r.ok = KeyIndexFunc(op, h, table, k, &r.position, buffer.data(), &length);
        if (r.ok) {
            r.key = reinterpret_cast<char*>(k);
            r.data.assign(reinterpret_cast<char*>(buffer.data()), length);
        }
        return r;
    }

protected:
    std::filesystem::path dir_;
    std::vector<int> clients_;
};
