// The answers of TeX's file search kept between runs, in the user's cache
// folder: a new process would otherwise start the search (a child process,
// tens of milliseconds, once for a class and again for each round of the
// packages it loads) for the same installed files at every open and export.
//
// They are trusted only while nothing that decides the search's answers has
// changed: the search program, the environment it reads (TEX..., KPSE...,
// ...INPUTS, HOME), the file databases of the installation (ls-R) and its
// configuration (texmf.cnf), and every folder the search walks without a
// database. A store or a folder another user can write is never read. An
// installed answer is not given while the working folder holds a file of
// that name (the search looks there first) or when its file is gone.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace filtercore {

// Runs the search program with the arguments; false when it did not run to
// its end. The output is what it printed.
using TexSearchRun = std::function<bool(const std::vector<std::string>& arguments, std::string& output)>;

// The kept answers for those of the names the store holds and still
// trusts: a path, or nullopt for a name the installation does not have.
std::map<std::string, std::optional<std::string>> StoredTexFileAnswers(const std::vector<std::string>& names);

// Before a search for names the store may keep: when the store does not
// hold the installation as it is, asks the search (run) what its databases
// and folders are and stamps them, so that answers found after this are
// kept only against the installation as it was before they were found.
// Done once a run, and not at all when the store's folder is unfit.
void StampTexInstallation(const std::vector<std::string>& names, const TexSearchRun& run);

// Keeps the search's answers for installed files (absolute paths; a name
// not found as nullopt), when the installation is stamped.
void StoreTexFileAnswers(const std::map<std::string, std::optional<std::string>>& answers);

// Forgets what this process read of the store (for tests that change the
// installation or the environment within one process).
void ForgetStoredTexFileAnswers();

}  // namespace filtercore
