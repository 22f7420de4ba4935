// Fragments for the writer tests: a fragment holding a text, and a writer
// run with a fragment as the current one.
#pragma once

#include <string>

#include "OutputText.h"

namespace webemit {

inline writerframe::OutputText Text(const std::string& text)
{
    writerframe::OutputText t;
    t.Write(text);
    return t;
}

// Runs fn with fragment as the current fragment.
template <typename Fn> void Into(writerframe::OutputText& fragment, Fn fn)
{
    writerframe::OutputText* before = writerframe::CurrentFragment();
    writerframe::SetCurrentFragment(&fragment);
    fn();
    writerframe::SetCurrentFragment(before);
}

// What fn writes into a fresh current fragment.
template <typename Fn> writerframe::OutputText Into(Fn fn)
{
    writerframe::OutputText fragment;
    Into(fragment, fn);
    return fragment;
}

}  // namespace webemit
