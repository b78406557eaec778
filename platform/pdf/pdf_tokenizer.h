#pragma once
// The lexical level of a page's content: numbers, names, strings, array and dictionary brackets, operator words
// and inline image data, read one at a time over the decoded content. Malformed input gives Bad tokens, never an
// exception.

#include <QByteArray>

#include <memory>
#include <string>

class PdfContentTokenizer
{
public:
    enum class Kind {
        End,
        Bad,
        Integer,
        Real,
        Name,
        String,
        ArrayOpen,
        ArrayClose,
        DictOpen,
        DictClose,
        BraceOpen,
        BraceClose,
        Bool,
        Null,
        Word,
        InlineImage,
    };

    struct Token
    {
        Kind Type = Kind::End;
        double Number = 0;  // Integer and Real; Bool as 0/1
        std::string Text;   // Name without '/', String decoded, Word, InlineImage data, Bad: the error
        bool Hex = false;   // a String written in hexadecimal form
    };

    // The tokenizer keeps a shared copy of the content, so a temporary may be passed.
    explicit PdfContentTokenizer(const QByteArray &content);
    ~PdfContentTokenizer();
    PdfContentTokenizer(const PdfContentTokenizer &) = delete;
    PdfContentTokenizer &operator=(const PdfContentTokenizer &) = delete;

    // The next token (whitespace and comments skipped); false, with an End token, at the end of the content.
    bool Next(Token &token);
    // Right after the word ID: the image data up to, not including, the EI that ends it.
    bool ReadInlineImage(Token &token);
    // Offset in the content just behind the last token.
    long long Offset() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
