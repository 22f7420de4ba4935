// A real in-process engine for tests: it evaluates integer arithmetic
// (+, -, *, /, parentheses, names defined as "name = expression") and
// answers "needvars" for command 20070 when the text holds an undefined
// name. Division by zero and malformed text fail with a message. Function
// bindings are kept as they are given.
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <string>

#include "ComputeEngine.h"

class IntegerEngine : public ComputeEngine {
public:
    explicit IntegerEngine(int kind = 1) : kind_(kind) {}

    int Kind() const override { return kind_; }
    bool Evaluate(std::int32_t commandId, const TextString& text, TextString& reply) override {
        ++evaluations;
        lastCommand = commandId;
        std::int64_t value = 0;
        std::string message;
        if (!Parse(text.c_str(), value, message)) {
            if (message == "needvars" && commandId == 20070) {
                reply = TextString("needvars");
                return true;
            }
            reply = TextString(message.c_str());
            return false;
        }
        reply = TextString(std::to_string(value).c_str());
        return true;
    }
    void SetOption(std::int32_t code, std::int32_t value) override { options[code] = value; }
    bool Define(const TextString& text) override {
        const std::string s = text.c_str();
        const auto eq = s.find('=');
        if (eq == std::string::npos) return false;
        std::string name = Trim(s.substr(0, eq));
        std::int64_t value = 0;
        std::string message;
        if (name.empty() || !Parse(s.substr(eq + 1).c_str(), value, message)) return false;
        names[name] = value;
        return true;
    }
    bool Undefine(const TextString& name) override { return names.erase(Trim(name.c_str())) > 0; }
    void ClearDefinitions() override { names.clear(); }
    TextString DefinitionsText() override {
        std::string out;
        for (const auto& [name, value] : names) out += name + "=" + std::to_string(value) + "\n";
        return TextString(out.c_str());
    }
    bool LoadDefinitions(const TextString& text) override {
        std::string s = text.c_str();
        std::map<std::string, std::int64_t> loaded;
        std::size_t at = 0;
        while (at < s.size()) {
            std::size_t end = s.find('\n', at);
            if (end == std::string::npos) end = s.size();
            const std::string line = s.substr(at, end - at);
            at = end + 1;
            if (Trim(line).empty()) continue;
            const auto eq = line.find('=');
            if (eq == std::string::npos) return false;
            loaded[Trim(line.substr(0, eq))] = std::stoll(line.substr(eq + 1));
        }
        names = loaded;
        return true;
    }
    bool Bind(const TextString& documentFunction, const TextString& engineFunction, const TextString& packages,
              const TextString& file) override {
        bindings[documentFunction.c_str()] = std::string(engineFunction.c_str()) + "|" + packages.c_str() + "|" + file.c_str();
        return true;
    }
    void ResetError() override { ++resets; }

    std::map<std::string, std::int64_t> names;
    // Document function -> "engine function|packages|file".
    std::map<std::string, std::string> bindings;
    std::map<std::int32_t, std::int32_t> options;
    int evaluations = 0;
    int resets = 0;
    std::int32_t lastCommand = 0;

private:
    static std::string Trim(const std::string& s) {
        std::size_t a = 0, b = s.size();
        while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
        while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
        return s.substr(a, b - a);
    }
    bool Parse(const char* text, std::int64_t& value, std::string& message) {
        p_ = text;
        message_.clear();
        if (!Sum(value)) {
            message = message_.empty() ? "syntax error" : message_;
            return false;
        }
        Skip();
        if (*p_ != 0) {
            message = "syntax error";
            return false;
        }
        return true;
    }
    void Skip() { while (*p_ && std::isspace(static_cast<unsigned char>(*p_))) ++p_; }
    bool Sum(std::int64_t& v) {
        if (!Product(v)) return false;
        for (;;) {
            Skip();
            const char op = *p_;
            if (op != '+' && op != '-') return true;
            ++p_;
            std::int64_t r = 0;
            if (!Product(r)) return false;
            v = op == '+' ? v + r : v - r;
        }
    }
    bool Product(std::int64_t& v) {
        if (!Atom(v)) return false;
        for (;;) {
            Skip();
            const char op = *p_;
            if (op != '*' && op != '/') return true;
            ++p_;
            std::int64_t r = 0;
            if (!Atom(r)) return false;
            if (op == '/') {
                if (r == 0) {
                    message_ = "division by zero";
                    return false;
                }
                v /= r;
            } else {
                v *= r;
            }
        }
    }
    bool Atom(std::int64_t& v) {
        Skip();
        if (*p_ == '(') {
            ++p_;
            if (!Sum(v)) return false;
            Skip();
            if (*p_ != ')') return false;
            ++p_;
            return true;
        }
        if (*p_ == '-') {
            ++p_;
            if (!Atom(v)) return false;
            v = -v;
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(*p_))) {
            v = 0;
            while (std::isdigit(static_cast<unsigned char>(*p_))) v = v * 10 + (*p_++ - '0');
            return true;
        }
        if (std::isalpha(static_cast<unsigned char>(*p_))) {
            std::string name;
            while (std::isalnum(static_cast<unsigned char>(*p_))) name += *p_++;
            auto it = names.find(name);
            if (it == names.end()) {
                message_ = "needvars";
                return false;
            }
            v = it->second;
            return true;
        }
        return false;
    }

    int kind_;
    const char* p_ = nullptr;
    std::string message_;
};
