// Tokens, token lists, token sources, the tokenizer and the input stack.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mathprep/io/CharInput.h"
#include "mathprep/tokens/Recycled.h"
#include "mathprep/tokens/StringPool.h"

namespace mathprep {

enum TokenKind : int32_t {
    ControlSequence = 0,
    BeginGroup = 1,
    EndGroup = 2,
    MathShift = 3,
    AlignTab = 4,
    ActiveChar = 5,
    Letter = 6,
    OtherChar = 7,
    Spacer = 8,
    MacroParam = 9,
    SubMark = 10,
    SupMark = 11,
    MatchParam = 13,
    EndMatch = 14,
    ParamRef = 15,
    EndTemplate = 16,
    EndRow = 17,
};

struct Token {
    int32_t kind = Spacer;
    uint32_t chr = 0;
    int32_t cs = 0;
    bool operator==(const Token& o) const { return kind == o.kind && chr == o.chr && cs == o.cs; }
};

inline Token MakeCs(int cs) { return Token{ControlSequence, 0, cs}; }
inline Token MakeChar(int32_t kind, uint32_t chr) { return Token{kind, chr, 0}; }

// A reference-counted list of tokens: a new list has the count 0; the
// holder that drops the last reference destroys it (or keeps it, emptied
// with its room, for the next list made by Make).
class TokenList {
public:
    std::vector<Token> tokens;
    void Append(const Token& t) { tokens.push_back(t); }
    void AddRef() { ++refs_; }
    void Release()
    {
        if (--refs_ <= 0) Drop(this);
    }
    // A new empty list, from those dropped before when there is one.
    static TokenList* Make();
    int Refs() const { return refs_; }
    // Tells lists apart when one may have been freed and another made at
    // its address.
    uint64_t Serial() const { return serial_; }

private:
    static void Drop(TokenList* list);
    int refs_ = 0;
    uint64_t serial_ = ++nextSerial_;
    static inline uint64_t nextSerial_ = 0;
};

// An owning reference to a TokenList.
class TokenListRef {
public:
    TokenListRef() = default;
    explicit TokenListRef(TokenList* l) : list_(l)
    {
        if (list_) list_->AddRef();
    }
    TokenListRef(const TokenListRef& o) : list_(o.list_)
    {
        if (list_) list_->AddRef();
    }
    TokenListRef(TokenListRef&& o) noexcept : list_(o.list_) { o.list_ = nullptr; }
    TokenListRef& operator=(TokenListRef o)
    {
        std::swap(list_, o.list_);
        return *this;
    }
    ~TokenListRef()
    {
        if (list_) list_->Release();
    }
    TokenList* get() const { return list_; }
    TokenList* operator->() const { return list_; }
    TokenList& operator*() const { return *list_; }
    explicit operator bool() const { return list_ != nullptr; }
    static TokenListRef New() { return TokenListRef(TokenList::Make()); }

private:
    TokenList* list_ = nullptr;
};

class TokenSource {
public:
    virtual ~TokenSource() = default;
    virtual bool AtEnd() = 0;
    virtual void Next(Token& out) = 0;
    virtual bool IsTokenizer() const { return false; }
};

class TokenListTokenSource : public TokenSource, public Recycled<TokenListTokenSource> {
public:
    // Takes over one reference that the creator has added.
    explicit TokenListTokenSource(TokenList* list) : list_(list) {}
    ~TokenListTokenSource() override { list_->Release(); }
    bool AtEnd() override { return pos_ >= list_->tokens.size(); }
    void Next(Token& out) override { out = list_->tokens[pos_++]; }

private:
    TokenList* list_;
    size_t pos_ = 0;
};

// The category code table lives with the tokenizer that reads it.
int32_t Catcode(uint32_t code);

enum TokenizerState { NewLine = 0, MidLine = 1, SkipBlanks = 2 };

class Tokenizer : public TokenSource {
public:
    // The chain (file, decoder, reader) is kept by the caller for the run.
    Tokenizer(LineReader* reader, std::string fileName) : buffer_(reader), fileName_(std::move(fileName)) {}
    bool AtEnd() override { return buffer_.EnsureLine(); }
    void Next(Token& out) override;
    bool IsTokenizer() const override { return true; }
    void SetRecording(TokenList* list) { recording_ = list; }
    const std::string& FileName() const { return fileName_; }
    int Line() const { return buffer_.LinesRead(); }
    // A file read by \input is owned by its tokenizer.
    void Own(std::unique_ptr<InputFileChain> chain) { chain_ = std::move(chain); }

private:
    uint32_t NextLineChar();
    LineBuffer buffer_;
    int state_ = NewLine;
    TokenList* recording_ = nullptr;
    std::string fileName_;
    std::unique_ptr<InputFileChain> chain_;
};

// The stack of token sources from which the engine reads.
class InputStack {
public:
    // The deepest the stack may grow before a runaway is stopped.
    size_t maxDepth = 20000;
    bool PushTokenSource(std::unique_ptr<TokenSource> source);
    void PushTokenList(TokenList* list);
    void BackInput(const Token& t);
    // Drops the sources read to their end; true when none is left. Called
    // for every token: the common case, a top source with more to give, is
    // decided here.
    bool InputStackEmpty()
    {
        if (!stack_.empty() && !stack_.back()->AtEnd()) return false;
        return DropFinished();
    }
    void NextToken();
    std::unique_ptr<TokenSource> CurrentTokenizer();
    bool StartRecording(TokenList* list);
    void StopRecording();
    size_t Depth() const { return stack_.size(); }
    TokenSource* Top() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    // The innermost file being read, or null.
    const Tokenizer* InnermostTokenizer() const;
    size_t TokenizerCount() const;
    // The file and line where the last file being read ended.
    std::string lastFile;
    int lastLine = 0;
    void Clear()
    {
        stack_.clear();
        recording_ = nullptr;
        lastFile.clear();
        lastLine = 0;
    }

private:
    bool DropFinished();
    void Push(std::unique_ptr<TokenSource> source);
    std::vector<std::unique_ptr<TokenSource>> stack_;
    Tokenizer* recording_ = nullptr;
};

extern InputStack g_input;
extern Token g_curTok;
extern int32_t g_alignState;
// Set when a read found no input left; the token read is then a Spacer
// with code 0.
extern bool g_endOfInput;

}  // namespace mathprep
