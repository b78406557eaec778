/*
 * Turns the bytes of a content stream into tokens one at a time with qpdf's tokenizer, mapping
 * each qpdf token type onto the program's own kinds and filling number, text and hex as the kind
 * needs. Impl holds a shared copy of the bytes, a qpdf buffer borrowing them and an input source
 * whose read position Next, ReadInlineImage and Offset all share. After the ID operator the caller
 * uses ReadInlineImage to get the image data as one token. Read errors come back as Bad tokens
 * that return true; only the end of input returns false.
 */
#include "platform/pdf/pdf_tokenizer.h"

#include "platform/pdf/pdf_qpdf.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <charconv>
#include <cmath>

struct PdfContentTokenizer::Impl
{
    // A shared copy keeps the bytes alive for as long as the tokenizer reads them, even when the caller passed a
    // temporary; the buffer below only borrows them.
    const QByteArray Content;
    // Borrows Content's storage; Content is declared first, so it is built before this buffer and
    // destroyed after it.
    Buffer Bytes;
    // The false argument leaves Bytes owned elsewhere; this source also holds the read position
    // every method advances.
    std::shared_ptr<InputSource> Input;
    QPDFTokenizer Tokenizer;
    Impl(const QByteArray &content)
        : Content(content),
          Bytes(reinterpret_cast<unsigned char *>(const_cast<char *>(Content.constData())),
                static_cast<size_t>(Content.size())),
          Input(std::make_shared<BufferInputSource>("content", &Bytes, false))
    {
        // End of input then comes back as an eof token instead of an error, which Next reports as
        // End.
        Tokenizer.allowEOF();
    }
};

namespace {

// Anything from_chars rejects, or that overflows to infinity, becomes 0. Example: "--1.5" flips
// the sign twice and gives 1.5.
double ToNumber(const std::string &text)
{
    const char *b = text.data();
    const char *e = b + text.size();
    bool negative = false;
    // PDF allows a leading '+' and any number of sign characters in sloppy writers; from_chars takes neither.
    while (b < e && (*b == '+' || *b == '-')) {
        if (*b == '-')
            negative = !negative;
        ++b;
    }
    double v = 0;
    const auto r = std::from_chars(b, e, v, std::chars_format::fixed);
    if (r.ec != std::errc() || !std::isfinite(v))
        v = 0;
    return negative ? -v : v;
}

} // namespace

PdfContentTokenizer::PdfContentTokenizer(const QByteArray &content) : d(std::make_unique<Impl>(content)) {}

PdfContentTokenizer::~PdfContentTokenizer() = default;

bool PdfContentTokenizer::Next(Token &token)
{
    // Reset first, so values of the previous token never stay behind in a kind that does not set
    // them.
    token.Hex = false;
    token.Number = 0;
    QPDFTokenizer::Token t;
    try {
        // The true argument lets malformed input come back as tt_bad; exceptions from the input
        // still reach the catch, and both become Bad.
        t = d->Tokenizer.readToken(d->Input, "content", true);
    } catch (std::exception &e) {
        token.Type = Kind::Bad;
        token.Text = e.what();
        return true;
    }
    switch (t.getType()) {
    case QPDFTokenizer::tt_eof:
        token.Type = Kind::End;
        token.Text.clear();
        return false;
    case QPDFTokenizer::tt_bad:
        token.Type = Kind::Bad;
        token.Text = t.getErrorMessage().empty() ? t.getRawValue() : t.getErrorMessage();
        return true;
    case QPDFTokenizer::tt_integer:
        token.Type = Kind::Integer;
        token.Number = ToNumber(t.getRawValue());
        token.Text.clear();
        return true;
    case QPDFTokenizer::tt_real:
        token.Type = Kind::Real;
        token.Number = ToNumber(t.getRawValue());
        token.Text.clear();
        return true;
    case QPDFTokenizer::tt_name:
        token.Type = Kind::Name;
        // qpdf's name value keeps its leading slash, which is dropped: /F1 gives F1.
        token.Text.assign(t.getValue().size() > 0 ? t.getValue().substr(1) : std::string());
        return true;
    case QPDFTokenizer::tt_string:
        token.Type = Kind::String;
        token.Text = t.getValue();
        // Text is the decoded string either way; Hex only records whether it was written as <...>.
        token.Hex = !t.getRawValue().empty() && t.getRawValue()[0] == '<';
        return true;
    case QPDFTokenizer::tt_array_open:
        token.Type = Kind::ArrayOpen;
        break;
    case QPDFTokenizer::tt_array_close:
        token.Type = Kind::ArrayClose;
        break;
    case QPDFTokenizer::tt_dict_open:
        token.Type = Kind::DictOpen;
        break;
    case QPDFTokenizer::tt_dict_close:
        token.Type = Kind::DictClose;
        break;
    case QPDFTokenizer::tt_brace_open:
        token.Type = Kind::BraceOpen;
        break;
    case QPDFTokenizer::tt_brace_close:
        token.Type = Kind::BraceClose;
        break;
    case QPDFTokenizer::tt_bool:
        token.Type = Kind::Bool;
        token.Number = t.getValue() == "true" ? 1 : 0;
        break;
    case QPDFTokenizer::tt_null:
        token.Type = Kind::Null;
        break;
    case QPDFTokenizer::tt_inline_image:
        token.Type = Kind::InlineImage;
        token.Text = t.getValue();
        return true;
    case QPDFTokenizer::tt_word:
        token.Type = Kind::Word;
        token.Text = t.getValue();
        return true;
    default:
        token.Type = Kind::Bad;
        token.Text = t.getRawValue();
        return true;
    }
    // The kinds that break out of the switch carry no text.
    token.Text.clear();
    return true;
}

bool PdfContentTokenizer::ReadInlineImage(Token &token)
{
    try {
        // The one whitespace character after ID belongs to the operator, not to the data.
        char ch = 0;
        d->Input->read(&ch, 1);
        // Arms the tokenizer so the following readToken returns the data up to EI as one
        // inline-image token, which Next reports.
        d->Tokenizer.expectInlineImage(d->Input);
    } catch (std::exception &e) {
        token.Type = Kind::Bad;
        token.Text = e.what();
        return true;
    }
    return Next(token);
}

long long PdfContentTokenizer::Offset() const
{
    // Position in the content bytes just past whatever was last read.
    return static_cast<long long>(d->Input->tell());
}
