// Memory for objects made and dropped by the million while a document is
// read (a macro call, a list pushed on the input): a block freed before is
// given out again instead of going through the allocator each time.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace mathprep {

// A base whose class-wide operator new and delete keep up to kKept freed
// blocks of sizeof(T). The engine reads on one thread only.
template <class T> class Recycled {
public:
    static void* operator new(std::size_t size)
    {
        std::vector<void*>& kept = Kept();
        if (size == sizeof(T) && !kept.empty()) {
            void* p = kept.back();
            kept.pop_back();
            return p;
        }
        return ::operator new(size);
    }
    static void operator delete(void* p, std::size_t size)
    {
        std::vector<void*>& kept = Kept();
        if (size == sizeof(T) && kept.size() < kKept) {
            kept.push_back(p);
            return;
        }
        ::operator delete(p);
    }

private:
    static constexpr std::size_t kKept = 4096;
    // Never destroyed: objects still alive at exit are freed into it.
    static std::vector<void*>& Kept()
    {
        static auto* kept = new std::vector<void*>();
        return *kept;
    }
};

}  // namespace mathprep
