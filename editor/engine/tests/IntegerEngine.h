// A real in-process engine for tests: it reads Maple statements of integer
// arithmetic (+, -, *, /, parentheses, names, "name:=expression",
// unassign('name'), and eval(...) around an expression) and answers with
// the value. Division by zero, an unassigned name and malformed text fail
// with a message through the wrapper's error report.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "EngineBase.h"
#include "EngineWrapper.h"

// Evaluates integer statements in memory and records the calls it receives, so a test can compare
// both the replies and the traffic. EvaluateRaw logs the command and hands it to Run, which treats
// it as an assignment, an unassign or a plain expression. Expressions go through Parse into a
// recursive descent: Sum calls Product, Product calls Atom, and Atom calls Sum again for
// parentheses. These share the text, the read position and the first error message, so Parse must
// reset all three before each expression. Assigned values stay in the names map between commands.
class IntegerEngine : public EngineBase {
public:
    IntegerEngine() : EngineBase(nullptr) {}

    bool Start(const TextString&, const TextString&) override { return true; }
    bool Initialize(const TextString&, const TextString&) override { return true; }
    void Shutdown() override { ++shutdowns; }
    bool EvaluateRaw(ByteBuffer& text, bool) override
    {
        ++evaluations;
        // The command is logged before it runs and with its terminators still on, so failed
        // commands appear in the log too.
        std::string command(text.GetData() ? text.GetData() : "", text.GetLength());
        commands.push_back(command);
        std::string reply;
        std::string message;
        if (!Run(command, reply, message)) {
            // The owner is optional: without one the message is still kept in lastError. The
            // caller's buffer is replaced only on success, so after a failure it still holds the
            // command.
            if (owner_) owner_->LogError(TextString(message.c_str()));
            lastError = message;
            return false;
        }
        text = ByteBuffer(reply.c_str());
        return true;
    }
    bool PackageName(int, TextString&) override { return false; }
    bool LoadPackage(int, const char*) override { return false; }
    void LoadSupportLibrary(const ComputeContext*, const TextString&) override { ++libraryLoads; }
    void SetNumericSetting2(int value) override { options[9] = value; }
    void SetEngineFlagA(int value) override { options[10] = value; }
    void SetEngineFlagB(int value) override { options[11] = value; }
    void SetEngineFlagC(int value) override { options[12] = value; }
    void SetNumericSetting1(int value) override { options[8] = value; }
    void ReadLibraryFunction(const char*) override {}
    void ReportFailure(const TextString&) override {}
    bool Unassign(const char* name, int, int) override
    {
        // Logged in the same form as a typed statement, but evaluations is not raised. The result
        // is true only if the name had a value, while the typed statement succeeds either way.
        commands.push_back(std::string("unassign('") + (name ? name : "") + "');");
        return names.erase(name ? name : "") > 0;
    }
    void ParseNumberList(const char*, const char*) override {}
    bool IsScalar(const char*) override { return true; }
    int ClassifyMatrix(const char*) override { return 0; }

    std::map<std::string, std::int64_t> names;
    // Filled by the setters above under the keys 8 to 12; a key is absent until its setter has
    // been called.
    std::map<int, int> options;
    std::vector<std::string> commands;
    // Not cleared by a later success, so it holds the most recent failure rather than the state of
    // the last command.
    std::string lastError;
    int evaluations = 0;
    int libraryLoads = 0;
    int shutdowns = 0;

private:
    bool Run(std::string command, std::string& reply, std::string& message)
    {
        while (!command.empty() && (command.back() == ';' || command.back() == ':' || command.back() == ' ')) command.pop_back();
        const auto assign = command.find(":=");
        if (assign != std::string::npos) {
            const std::string name = Trim(command.substr(0, assign));
            std::int64_t value = 0;
            // The right side is parsed before the name is stored, so a failed assignment leaves
            // the old value in place, and "a:=a+1" reads the old a.
            if (!Parse(command.substr(assign + 2), value, message)) return false;
            names[name] = value;
            reply = std::to_string(value);
            return true;
        }
        if (command.rfind("unassign('", 0) == 0) {
            // The prefix is 10 characters long, so the name starts at index 10: in
            // "unassign('ab')" the closing quote is at 12 and the length is 12 - 10 = 2.
            names.erase(command.substr(10, command.find('\'', 10) - 10));
            reply = "";
            return true;
        }
        std::int64_t value = 0;
        if (!Parse(command, value, message)) return false;
        reply = std::to_string(value);
        return true;
    }
    static std::string Trim(const std::string& s)
    {
        const auto a = s.find_first_not_of(' ');
        if (a == std::string::npos) return {};
        return s.substr(a, s.find_last_not_of(' ') + 1 - a);
    }
    bool Parse(const std::string& text, std::int64_t& value, std::string& message)
    {
        text_ = text;
        at_ = 0;
        message_.clear();
        value = Sum();
        Skip();
        // Leftover text counts as a syntax error only if nothing failed earlier. A division by
        // zero stops before the rest is read, and its own message must survive this check.
        if (message_.empty() && at_ != text_.size()) message_ = "Error, syntax error";
        message = message_;
        return message_.empty();
    }
    void Skip()
    {
        while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    }
    std::int64_t Sum()
    {
        // Looping over products makes the operators group from the left: "7-2-1" gives 5 and then
        // 4.
        std::int64_t v = Product();
        for (;;) {
            Skip();
            if (at_ < text_.size() && text_[at_] == '+') {
                ++at_;
                v += Product();
            } else if (at_ < text_.size() && text_[at_] == '-') {
                ++at_;
                v -= Product();
            } else return v;
        }
    }
    std::int64_t Product()
    {
        std::int64_t v = Atom();
        for (;;) {
            Skip();
            if (at_ < text_.size() && text_[at_] == '*') {
                ++at_;
                v *= Atom();
            } else if (at_ < text_.size() && text_[at_] == '/') {
                ++at_;
                const std::int64_t d = Atom();
                if (d == 0) {
                    if (message_.empty()) message_ = "Error, numeric exception: division by zero";
                    // The 0 is only a filler; the message set above is what makes Parse report
                    // failure.
                    return 0;
                }
                // Integer division drops the fraction toward zero: "7/2" gives 3 and "-7/2" gives
                // -3.
                v /= d;
            } else return v;
        }
    }
    std::int64_t Atom()
    {
        Skip();
        if (at_ >= text_.size()) {
            if (message_.empty()) message_ = "Error, syntax error";
            return 0;
        }
        const char c = text_[at_];
        if (c == '-') {
            ++at_;
            // The sign applies to the next atom only, so "-2+5" is (-2)+5 = 3, and "--2" is 2.
            return -Atom();
        }
        if (c == '(') {
            ++at_;
            const std::int64_t v = Sum();
            Skip();
            if (at_ < text_.size() && text_[at_] == ')') ++at_;
            else if (message_.empty()) message_ = "Error, syntax error";
            return v;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::int64_t v = 0;
            while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) v = v * 10 + (text_[at_++] - '0');
            return v;
        }
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::string name;
            while (at_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[at_]))) name += text_[at_++];
            Skip();
            // The position is on the parenthesis here, so Atom reads the bracketed expression and
            // eval adds nothing to it. Without a parenthesis, eval is looked up like any other
            // name.
            if (name == "eval" && at_ < text_.size() && text_[at_] == '(') return Atom();
            auto found = names.find(name);
            if (found == names.end()) {
                if (message_.empty()) message_ = "Error, " + name + " is not assigned";
                return 0;
            }
            return found->second;
        }
        if (message_.empty()) message_ = "Error, syntax error";
        return 0;
    }
    std::string text_;
    std::size_t at_ = 0;
    // Each place that sets it first checks that it is empty, so the earliest error is the one
    // reported.
    std::string message_;
};
