/*
 * Turns PDF colour-space descriptions and colour operands into RGB for display. PdfFunctionReader
 * builds a sampled, exponential, stitching or PostScript-calculator function from a dictionary,
 * checking sizes before reading data, and each kind clips its inputs to Domain and its outputs to
 * Range around its own evaluation. The colour-space reader turns a name or array into an immutable
 * Impl tree: Indexed, Separation, DeviceN and Pattern hold a base space, and Separation and
 * DeviceN hold a tint function. Convert walks that tree, through lookups and tint functions, down
 * to a device or Lab space. Depth, step and size limits bound every recursion, and unreadable
 * input falls back to a guess based on the operand count.
 */
#include "platform/pdf/pdf_colour.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxNesting = 8;           // functions inside functions, colour spaces inside colour spaces
constexpr int kMaxComponents = 32;       // the standard's limit for DeviceN
constexpr int kMaxSampledInputs = 8;
// Caps both the sample points times outputs and the packed sample bytes of a type 0 function.
constexpr qsizetype kMaxSampleBytes = 16 * 1024 * 1024;
constexpr qsizetype kMaxProgramBytes = 64 * 1024;
constexpr int kMaxProgramOps = 10000;    // compiled operations of one calculator function
// Counted across nested if/ifelse blocks, so a program that loops through deep branches still
// stops.
constexpr int kMaxStepsPerRun = 100000;  // operations executed by one evaluation
// Calculator stack depth; a push beyond it fails the step.
constexpr int kMaxStack = 100;
constexpr int kMaxStitched = 256;

// Written with negated comparisons so NaN fails both tests and becomes lo, for example Clip(NaN,
// 0, 1) is 0.
double Clip(double v, double lo, double hi)
{
    if (!(v >= lo))
        return lo;
    if (!(v <= hi))
        return hi;
    return v;
}

// At most limit entries are read, so a longer array is cut without error; 0 is Number's fallback,
// and non-finite values also become 0.
std::vector<double> NumberArray(const PdfObject &obj, int limit = 1024)
{
    std::vector<double> v;
    const int n = std::min(obj.Count(), limit);
    v.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = obj.At(i).Number(0);
        v.push_back(std::isfinite(x) ? x : 0);
    }
    return v;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Functions

void PdfFunction::ClipInputs(const double *in, std::vector<double> &x) const
{
    // in must hold at least Inputs() values. Non-finite inputs become 0 before clipping, and an
    // input with no Domain pair is left unclipped.
    x.resize(static_cast<size_t>(fInputs));
    for (int i = 0; i < fInputs; ++i) {
        double v = std::isfinite(in[i]) ? in[i] : 0;
        if (static_cast<size_t>(2 * i + 1) < fDomain.size())
            v = Clip(v, fDomain[static_cast<size_t>(2 * i)], fDomain[static_cast<size_t>(2 * i + 1)]);
        x[static_cast<size_t>(i)] = v;
    }
}

void PdfFunction::ClipOutputs(std::vector<double> &out) const
{
    // Resizing first pads with 0 or drops extra values, so callers always get exactly Outputs()
    // results.
    out.resize(static_cast<size_t>(fOutputs));
    for (int i = 0; i < fOutputs; ++i) {
        double &v = out[static_cast<size_t>(i)];
        if (!std::isfinite(v))
            v = 0;
        if (static_cast<size_t>(2 * i + 1) < fRange.size())
            v = Clip(v, fRange[static_cast<size_t>(2 * i)], fRange[static_cast<size_t>(2 * i + 1)]);
    }
}

namespace {

class SampledFunction : public PdfFunction
{
public:
    std::vector<int> Size;
    std::vector<double> Encode, Decode;
    std::vector<double> Samples; // normalised 0..1, Outputs() per sample point

    void Evaluate(const double *in, std::vector<double> &out) const override
    {
        std::vector<double> x;
        ClipInputs(in, x);
        const int m = fInputs;
        const int n = fOutputs;
        // Position of the input in sample space, then multilinear interpolation over the 2^m corners.
        std::vector<int> lo(static_cast<size_t>(m));
        std::vector<double> frac(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i) {
            const double d0 = fDomain[static_cast<size_t>(2 * i)], d1 = fDomain[static_cast<size_t>(2 * i + 1)];
            const double e0 = Encode[static_cast<size_t>(2 * i)], e1 = Encode[static_cast<size_t>(2 * i + 1)];
            // Maps the input from its domain onto the Encode interval, and a zero-width domain
            // uses e0. Example: domain 0..1, Encode 0..10 (Size 11) and x 0.37 give e 3.7, so l is
            // 3 and frac is 0.7.
            double e = d1 == d0 ? e0 : e0 + (x[static_cast<size_t>(i)] - d0) * (e1 - e0) / (d1 - d0);
            const int sz = Size[static_cast<size_t>(i)];
            e = Clip(e, 0, sz - 1);
            int l = static_cast<int>(std::floor(e));
            // At the top edge e equals sz-1, so l is pulled down one to keep the upper corner
            // inside the table, with frac then 1. Size 11 and e 10 give l 9 and frac 1; a Size of
            // 1 gives l 0 and frac 0.
            if (l >= sz - 1)
                l = std::max(0, sz - 2);
            lo[static_cast<size_t>(i)] = l;
            frac[static_cast<size_t>(i)] = sz > 1 ? e - l : 0;
        }
        out.assign(static_cast<size_t>(n), 0);
        // Each bit of corner picks the lower or upper sample along one input. The weight is the
        // product of frac or 1-frac, and index is the row-major position with the first input
        // varying fastest; for two inputs, the four corner weights sum to 1.
        for (int corner = 0; corner < (1 << m); ++corner) {
            double w = 1;
            size_t index = 0;
            size_t stride = 1;
            for (int i = 0; i < m; ++i) {
                const bool up = (corner >> i) & 1;
                const double f = frac[static_cast<size_t>(i)];
                w *= up ? f : 1 - f;
                int p = lo[static_cast<size_t>(i)] + (up ? 1 : 0);
                // With a Size of 1 the upper neighbour is clamped to the same sample, whose weight
                // is 0 in that case anyway.
                p = std::min(p, Size[static_cast<size_t>(i)] - 1);
                index += static_cast<size_t>(p) * stride;
                stride *= static_cast<size_t>(Size[static_cast<size_t>(i)]);
            }
            // Skips corners that contribute nothing, such as every upper corner when the input
            // lands exactly on a sample.
            if (w == 0)
                continue;
            for (int j = 0; j < n; ++j)
                out[static_cast<size_t>(j)] += w * Samples[index * static_cast<size_t>(n) + static_cast<size_t>(j)];
        }
        // Samples are fractions 0..1 that Decode scales to the output interval; Decode 0..255
        // turns 0.5 into 127.5 before Range clipping.
        for (int j = 0; j < n; ++j) {
            const double d0 = Decode[static_cast<size_t>(2 * j)], d1 = Decode[static_cast<size_t>(2 * j + 1)];
            out[static_cast<size_t>(j)] = d0 + out[static_cast<size_t>(j)] * (d1 - d0);
        }
        ClipOutputs(out);
    }
};

class ExponentialFunction : public PdfFunction
{
public:
    std::vector<double> C0, C1;
    double N = 1;

    void Evaluate(const double *in, std::vector<double> &out) const override
    {
        std::vector<double> x;
        ClipInputs(in, x);
        // Only x[0] is used. A negative x with a fractional N makes pow return NaN, which
        // ClipOutputs turns into 0; C0 and C1 have Outputs() entries each because the reader
        // requires equal sizes.
        const double t = std::pow(x[0], N);
        out.resize(static_cast<size_t>(fOutputs));
        for (int j = 0; j < fOutputs; ++j)
            out[static_cast<size_t>(j)] =
                C0[static_cast<size_t>(j)] + t * (C1[static_cast<size_t>(j)] - C0[static_cast<size_t>(j)]);
        ClipOutputs(out);
    }
};

class StitchingFunction : public PdfFunction
{
public:
    std::vector<std::shared_ptr<const PdfFunction>> Functions;
    std::vector<double> Bounds, Encode;

    void Evaluate(const double *in, std::vector<double> &out) const override
    {
        std::vector<double> x;
        ClipInputs(in, x);
        const double v = x[0];
        size_t k = 0;
        // Finds the first bound above v: function k covers [Bounds[k-1], Bounds[k]), with the
        // domain ends closing the first and last pieces. With domain 0..1 and Bounds {0.5}, v 0.5
        // selects k 1, the second function.
        while (k < Bounds.size() && v >= Bounds[k])
            ++k;
        const double lo = k == 0 ? fDomain[0] : Bounds[k - 1];
        const double hi = k == Bounds.size() ? fDomain[1] : Bounds[k];
        const double e0 = Encode[2 * k], e1 = Encode[2 * k + 1];
        // Rescales v within its piece to that piece's Encode pair; the piece 0.5..1 with Encode
        // 1..0 maps 0.75 to 0.5.
        const double t = hi == lo ? e0 : e0 + (v - lo) * (e1 - e0) / (hi - lo);
        Functions[k]->Evaluate(&t, out);
        // Sub-functions may differ in output count, so the result is cut or zero-padded to this
        // function's count, which comes from the first sub-function.
        out.resize(static_cast<size_t>(fOutputs), 0);
        ClipOutputs(out);
    }
};

// The PostScript calculator subset, compiled to a flat list: a block is a range of operations, and if/ifelse
// carry the indices of their blocks.
class CalculatorFunction : public PdfFunction
{
public:
    enum Op {
        Push, Abs, Add, Atan, Ceiling, Cos, Cvi, Cvr, Div, Exp, Floor, Idiv, Ln, Log, Mod, Mul, Neg, Round, Sin,
        Sqrt, Sub, Truncate, And, Bitshift, Eq, False, Ge, Gt, Le, Lt, Ne, Not, Or, True, Xor, If, IfElse, Copy,
        Dup, Exch, Index, Pop, Roll
    };
    // Value is used only by Push; Block1 and Block2 are block indices used only by If and IfElse,
    // and are -1 otherwise.
    struct Instr
    {
        Op Code;
        double Value;
        int Block1;
        int Block2;
    };
    struct Block
    {
        std::vector<Instr> Code;
    };
    std::vector<Block> Blocks; // block 0 is the program

    // IsBool marks the results of comparisons and of true/false, so and/or/xor/not act logically
    // on them and bitwise on numbers.
    struct Value
    {
        double V;
        bool IsBool;
    };

    void Evaluate(const double *in, std::vector<double> &out) const override
    {
        std::vector<double> x;
        ClipInputs(in, x);
        std::vector<Value> stack;
        stack.reserve(kMaxStack);
        // The clipped inputs start the stack in order, so the last input is on top.
        for (double v : x)
            stack.push_back({v, false});
        int steps = 0;
        Run(0, stack, steps, 0);
        out.assign(static_cast<size_t>(fOutputs), 0);
        // The results are the top Outputs() values, the deepest first.
        const int have = static_cast<int>(stack.size());
        for (int j = 0; j < fOutputs; ++j) {
            // If the program leaves fewer values than outputs, the leading outputs stay 0; a run
            // that failed part way still yields whatever is left on the stack.
            const int at = have - fOutputs + j;
            if (at >= 0)
                out[static_cast<size_t>(j)] = stack[static_cast<size_t>(at)].V;
        }
        ClipOutputs(out);
    }

private:
    bool Run(int block, std::vector<Value> &s, int &steps, int depth) const
    {
        // Block nesting is capped at kMaxNesting * 4, that is 32 levels.
        if (depth > kMaxNesting * 4)
            return false;
        for (const Instr &i : Blocks[static_cast<size_t>(block)].Code) {
            // steps is passed by reference through nested runs, so the limit covers the whole
            // evaluation, and a program that is too long stops with the stack as it stands.
            if (++steps > kMaxStepsPerRun)
                return false;
            if (!Step(i, s, steps, depth))
                return false;
        }
        return true;
    }

    static bool Pop1(std::vector<Value> &s, Value &a)
    {
        if (s.empty())
            return false;
        a = s.back();
        s.pop_back();
        return true;
    }

    bool Step(const Instr &i, std::vector<Value> &s, int &steps, int depth) const
    {
        Value a{0, false}, b{0, false};
        // A push fails the step when the stack is full and stores non-finite results as 0, so 0 -1
        // exp gives 0.
        auto push = [&s](double v, bool isBool = false) {
            if (s.size() >= static_cast<size_t>(kMaxStack))
                return false;
            s.push_back({std::isfinite(v) ? v : 0, isBool});
            return true;
        };
        // Pops the top into b and the next value into a, so a is the left operand: 7 2 sub gives
        // 5.
        auto two = [&]() { return Pop1(s, b) && Pop1(s, a); };
        // Clamps to the 32-bit integer range before truncating, so the conversion cannot overflow:
        // 1e20 cvi gives 2147483647, and NaN gives -2147483648.
        auto asInt = [](double v) -> long long { return static_cast<long long>(Clip(v, -2147483648.0, 2147483647.0)); };
        switch (i.Code) {
        case Push: return push(i.Value);
        case True: return push(1, true);
        case False: return push(0, true);
        case Abs: return Pop1(s, a) && push(std::fabs(a.V));
        case Neg: return Pop1(s, a) && push(-a.V);
        case Ceiling: return Pop1(s, a) && push(std::ceil(a.V));
        case Floor: return Pop1(s, a) && push(std::floor(a.V));
        // Halves round up, so -2.5 round gives -2.
        case Round: return Pop1(s, a) && push(std::floor(a.V + 0.5));
        case Truncate: return Pop1(s, a) && push(std::trunc(a.V));
        case Cvi: return Pop1(s, a) && push(static_cast<double>(asInt(a.V)));
        case Cvr: return Pop1(s, a) && push(a.V);
        case Sqrt: return Pop1(s, a) && push(a.V >= 0 ? std::sqrt(a.V) : 0);
        // Angles are in degrees.
        case Sin: return Pop1(s, a) && push(std::sin(a.V * M_PI / 180));
        case Cos: return Pop1(s, a) && push(std::cos(a.V * M_PI / 180));
        case Ln: return Pop1(s, a) && push(a.V > 0 ? std::log(a.V) : 0);
        case Log: return Pop1(s, a) && push(a.V > 0 ? std::log10(a.V) : 0);
        case Add: return two() && push(a.V + b.V);
        case Sub: return two() && push(a.V - b.V);
        case Mul: return two() && push(a.V * b.V);
        // Division by zero gives 0 instead of failing the program. idiv and mod do the same when
        // the divisor truncates to 0, so 5 0.4 idiv gives 0.
        case Div: return two() && push(b.V != 0 ? a.V / b.V : 0);
        case Idiv: return two() && push(asInt(b.V) != 0 ? static_cast<double>(asInt(a.V) / asInt(b.V)) : 0);
        // The result takes the sign of the dividend, as with C++ %: -7 2 mod gives -1.
        case Mod: return two() && push(asInt(b.V) != 0 ? static_cast<double>(asInt(a.V) % asInt(b.V)) : 0);
        case Exp: return two() && push(std::pow(a.V, b.V));
        case Atan: {
            if (!two())
                return false;
            // The result is in degrees from 0 up to 360: 1 0 atan gives 90, 0 -1 atan gives 180
            // and -1 0 atan gives 270.
            double r = std::atan2(a.V, b.V) * 180 / M_PI;
            if (r < 0)
                r += 360;
            return push(r);
        }
        case Eq: return two() && push(a.V == b.V ? 1 : 0, true);
        case Ne: return two() && push(a.V != b.V ? 1 : 0, true);
        case Ge: return two() && push(a.V >= b.V ? 1 : 0, true);
        case Gt: return two() && push(a.V > b.V ? 1 : 0, true);
        case Le: return two() && push(a.V <= b.V ? 1 : 0, true);
        case Lt: return two() && push(a.V < b.V ? 1 : 0, true);
        case And:
            if (!two())
                return false;
            // Only the left operand's IsBool decides between logical and bitwise.
            return a.IsBool ? push((a.V != 0 && b.V != 0) ? 1 : 0, true)
                            : push(static_cast<double>(asInt(a.V) & asInt(b.V)));
        case Or:
            if (!two())
                return false;
            return a.IsBool ? push((a.V != 0 || b.V != 0) ? 1 : 0, true)
                            : push(static_cast<double>(asInt(a.V) | asInt(b.V)));
        case Xor:
            if (!two())
                return false;
            return a.IsBool ? push(((a.V != 0) != (b.V != 0)) ? 1 : 0, true)
                            : push(static_cast<double>(asInt(a.V) ^ asInt(b.V)));
        case Not:
            if (!Pop1(s, a))
                return false;
            return a.IsBool ? push(a.V == 0 ? 1 : 0, true) : push(static_cast<double>(~asInt(a.V)));
        case Bitshift: {
            if (!two())
                return false;
            const long long v = asInt(a.V), sh = asInt(b.V);
            // A shift of 32 or more either way gives 0. Left shifts go through unsigned, so 1 3
            // bitshift gives 8, and -16 -2 bitshift gives -4.
            if (sh >= 32 || sh <= -32)
                return push(0);
            return push(static_cast<double>(sh >= 0 ? static_cast<long long>(static_cast<unsigned long long>(v) << sh)
                                                   : (v >> -sh)));
        }
        case If:
            if (!Pop1(s, a))
                return false;
            // Any non-zero value counts as true, whether it is a boolean or a number.
            return a.V != 0 ? Run(i.Block1, s, steps, depth + 1) : true;
        case IfElse:
            if (!Pop1(s, a))
                return false;
            return Run(a.V != 0 ? i.Block1 : i.Block2, s, steps, depth + 1);
        case Dup:
            if (s.empty())
                return false;
            a = s.back();
            return push(a.V, a.IsBool);
        case Pop: return Pop1(s, a);
        case Exch:
            if (s.size() < 2)
                return false;
            std::swap(s[s.size() - 1], s[s.size() - 2]);
            return true;
        case Copy: {
            if (!Pop1(s, a))
                return false;
            const long long n = asInt(a.V);
            // n copy duplicates the top n values. An n that is negative, larger than the stack, or
            // would overflow kMaxStack fails, and 0 copy only removes the count.
            if (n < 0 || n > static_cast<long long>(s.size()) || s.size() + static_cast<size_t>(n) > kMaxStack)
                return false;
            const size_t from = s.size() - static_cast<size_t>(n);
            for (size_t k = 0; k < static_cast<size_t>(n); ++k)
                s.push_back(s[from + k]);
            return true;
        }
        case Index: {
            if (!Pop1(s, a))
                return false;
            const long long n = asInt(a.V);
            if (n < 0 || n >= static_cast<long long>(s.size()))
                return false;
            // 0 index duplicates the top value, and 1 index duplicates the one below it.
            const Value v = s[s.size() - 1 - static_cast<size_t>(n)];
            return push(v.V, v.IsBool);
        }
        case Roll: {
            if (!two())
                return false;
            const long long n = asInt(a.V);
            long long j = asInt(b.V);
            // n j roll rotates the top n values by j toward the top, so a b c 3 1 roll leaves c a
            // b, and a negative j rotates the other way. A count of 0 is a no-op that succeeds,
            // while a negative count or one larger than the stack fails.
            if (n <= 0 || n > static_cast<long long>(s.size()))
                return n == 0;
            j %= n;
            if (j < 0)
                j += n;
            std::rotate(s.end() - n, s.end() - j, s.end());
            return true;
        }
        }
        // Reached only for a code that the switch does not handle, which fails the program.
        return false;
    }
};

struct OpName
{
    const char *Name;
    CalculatorFunction::Op Code;
};

// Operator names for the compiler. if and ifelse are not listed because they take blocks, and a
// word found nowhere here must parse as a number.
const OpName kOps[] = {
    {"abs", CalculatorFunction::Abs}, {"add", CalculatorFunction::Add}, {"atan", CalculatorFunction::Atan},
    {"ceiling", CalculatorFunction::Ceiling}, {"cos", CalculatorFunction::Cos}, {"cvi", CalculatorFunction::Cvi},
    {"cvr", CalculatorFunction::Cvr}, {"div", CalculatorFunction::Div}, {"exp", CalculatorFunction::Exp},
    {"floor", CalculatorFunction::Floor}, {"idiv", CalculatorFunction::Idiv}, {"ln", CalculatorFunction::Ln},
    {"log", CalculatorFunction::Log}, {"mod", CalculatorFunction::Mod}, {"mul", CalculatorFunction::Mul},
    {"neg", CalculatorFunction::Neg}, {"round", CalculatorFunction::Round}, {"sin", CalculatorFunction::Sin},
    {"sqrt", CalculatorFunction::Sqrt}, {"sub", CalculatorFunction::Sub},
    {"truncate", CalculatorFunction::Truncate}, {"and", CalculatorFunction::And},
    {"bitshift", CalculatorFunction::Bitshift}, {"eq", CalculatorFunction::Eq}, {"false", CalculatorFunction::False},
    {"ge", CalculatorFunction::Ge}, {"gt", CalculatorFunction::Gt}, {"le", CalculatorFunction::Le},
    {"lt", CalculatorFunction::Lt}, {"ne", CalculatorFunction::Ne}, {"not", CalculatorFunction::Not},
    {"or", CalculatorFunction::Or}, {"true", CalculatorFunction::True}, {"xor", CalculatorFunction::Xor},
    {"copy", CalculatorFunction::Copy}, {"dup", CalculatorFunction::Dup}, {"exch", CalculatorFunction::Exch},
    {"index", CalculatorFunction::Index}, {"pop", CalculatorFunction::Pop}, {"roll", CalculatorFunction::Roll},
};

// Compiles "{ ... }" at text[pos] into a new block; returns its index or -1.
class CalculatorCompiler
{
public:
    // fText and fF are held by reference and must outlive the compiler.
    CalculatorCompiler(const QByteArray &text, CalculatorFunction &f) : fText(text), fF(f) {}

    bool Compile()
    {
        SkipSpace();
        // After space and comments, the program must start with '{'. The closing '}' of that outer
        // block ends compilation, and any text after it is not read.
        if (fPos >= fText.size() || fText[fPos] != '{')
            return false;
        ++fPos;
        // The outer block is the first one added, so success means it got index 0; this needs f's
        // Blocks to be empty beforehand.
        return CompileBlock(0) == 0;
    }

private:
    const QByteArray &fText;
    CalculatorFunction &fF;
    qsizetype fPos = 0;
    int fOps = 0;

    void SkipSpace()
    {
        while (fPos < fText.size()) {
            const char c = fText[fPos];
            // '%' starts a comment that runs to the end of the line.
            if (c == '%') {
                while (fPos < fText.size() && fText[fPos] != '\n' && fText[fPos] != '\r')
                    ++fPos;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0') {
                ++fPos;
            } else {
                break;
            }
        }
    }

    // Reads the body of a block whose '{' was consumed, up to and including its '}'.
    int CompileBlock(int depth)
    {
        if (depth > kMaxNesting * 4)
            return -1;
        const int index = static_cast<int>(fF.Blocks.size());
        fF.Blocks.emplace_back();
        std::vector<int> pending; // blocks just read, waiting for if/ifelse
        for (;;) {
            SkipSpace();
            if (fPos >= fText.size())
                return -1;
            // fOps counts every token, braces included, across all blocks, which bounds the
            // compiled size.
            if (++fOps > kMaxProgramOps)
                return -1;
            const char c = fText[fPos];
            if (c == '}') {
                ++fPos;
                // A block that ends with blocks still waiting is refused, so { {1} } fails at its
                // outer '}'.
                return pending.empty() ? index : -1;
            }
            if (c == '{') {
                ++fPos;
                // Nested blocks are appended after the current one, so block indices grow in
                // reading order and can be referenced by a later if/ifelse in this block.
                const int b = CompileBlock(depth + 1);
                if (b < 0)
                    return -1;
                pending.push_back(b);
                continue;
            }
            const qsizetype start = fPos;
            // A word ends at space, a brace, '%' or NUL, so "add}" splits into the word add and
            // the closing brace.
            while (fPos < fText.size() && !std::strchr(" \t\r\n\f{}%", fText[fPos]) && fText[fPos] != '\0')
                ++fPos;
            const std::string word(fText.constData() + start, static_cast<size_t>(fPos - start));
            CalculatorFunction::Instr ins{CalculatorFunction::Push, 0, -1, -1};
            if (word == "if") {
                // if needs exactly one block read just before it, and ifelse exactly two; { a } {
                // b } if is refused.
                if (pending.size() != 1)
                    return -1;
                ins.Code = CalculatorFunction::If;
                ins.Block1 = pending[0];
                pending.clear();
            } else if (word == "ifelse") {
                if (pending.size() != 2)
                    return -1;
                ins.Code = CalculatorFunction::IfElse;
                ins.Block1 = pending[0];
                ins.Block2 = pending[1];
                pending.clear();
            } else {
                // Any other word with a block still waiting is refused, so a block must be
                // followed directly by its if or ifelse.
                if (!pending.empty())
                    return -1;
                bool found = false;
                for (const OpName &o : kOps)
                    if (word == o.Name) {
                        ins.Code = o.Code;
                        found = true;
                        break;
                    }
                if (!found) {
                    double v = 0;
                    const char *b = word.data();
                    const char *e = b + word.size();
                    // from_chars does not accept a leading '+', so it is skipped here. The whole
                    // word must be a finite number: "3.5" and "-2" parse, while "3.5x" or an
                    // unknown name fails the compile.
                    if (b < e && *b == '+')
                        ++b;
                    const auto r = std::from_chars(b, e, v);
                    if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v))
                        return -1;
                    ins.Value = v;
                }
            }
            fF.Blocks[static_cast<size_t>(index)].Code.push_back(ins);
        }
    }
};

} // namespace

// Reads a function dictionary: what every type shares (domain, range, output bounds) once, each type's own
// entries in a step of its own.
struct PdfFunctionReader
{
    static std::shared_ptr<const PdfFunction> Read(const PdfObject &obj, int depth)
    {
        // depth counts the levels of stitching; too deep, or anything for which IsDictionary is
        // false, yields no function.
        if (depth > kMaxNesting || !obj.IsDictionary())
            return nullptr;
        const long long type = obj.Get("FunctionType").Integer(-1);
        const std::vector<double> domain = NumberArray(obj.Get("Domain"), 2 * kMaxComponents);
        const std::vector<double> range = NumberArray(obj.Get("Range"), 2 * kMaxComponents);
        // Domain needs at least one whole pair, and its pair count is the input count m. Range is
        // optional at this point, but the sampled and calculator steps refuse to work without it.
        if (domain.size() < 2 || domain.size() % 2 != 0)
            return nullptr;
        const int m = static_cast<int>(domain.size() / 2);
        std::shared_ptr<PdfFunction> result;
        switch (type) {
        case 0: result = ReadSampled(obj, m, range); break;
        case 2: result = ReadExponential(obj); break;
        case 3: result = m == 1 ? ReadStitching(obj, depth) : nullptr; break;
        case 4: result = ReadCalculator(obj, range); break;
        default: break;
        }
        if (!result)
            return nullptr;
        // The shared fields are set only after the type step, so type steps take m and range as
        // parameters; fOutputs is set by each type step and checked here to be 1..32.
        result->fInputs = m;
        result->fDomain = domain;
        result->fRange = range;
        if (result->fOutputs < 1 || result->fOutputs > kMaxComponents)
            return nullptr;
        return result;
    }

    // Type 0: a table of samples, bounded in size before anything is read.
    static std::shared_ptr<PdfFunction> ReadSampled(const PdfObject &obj, int m, const std::vector<double> &range)
    {
        // Needs a stream, a Range and at most eight inputs; the output count n is the number of
        // Range pairs.
        if (!obj.IsStream() || range.size() < 2 || m > kMaxSampledInputs)
            return nullptr;
        auto f = std::make_shared<SampledFunction>();
        const int n = static_cast<int>(range.size() / 2);
        const std::vector<double> size = NumberArray(obj.Get("Size"), kMaxSampledInputs);
        if (static_cast<int>(size.size()) != m)
            return nullptr;
        qsizetype points = 1;
        for (double s : size) {
            // Each Size entry must be 1..2^20, and the running product times n is checked after
            // every entry, so it is refused before it can overflow. Size {256, 256} with three
            // outputs gives 196608 values.
            if (!(s >= 1 && s <= 1 << 20))
                return nullptr;
            f->Size.push_back(static_cast<int>(s));
            points *= static_cast<qsizetype>(s);
            if (points * n > kMaxSampleBytes)
                return nullptr;
        }
        const long long bps = obj.Get("BitsPerSample").Integer(0);
        if (bps != 1 && bps != 2 && bps != 4 && bps != 8 && bps != 12 && bps != 16 && bps != 24 && bps != 32)
            return nullptr;
        f->Encode = NumberArray(obj.Get("Encode"), 2 * m);
        // Encode that is missing or of the wrong length defaults to 0..Size-1 for each input,
        // mapping the domain onto the whole table.
        if (static_cast<int>(f->Encode.size()) != 2 * m) {
            f->Encode.clear();
            for (int i = 0; i < m; ++i) {
                f->Encode.push_back(0);
                f->Encode.push_back(f->Size[static_cast<size_t>(i)] - 1);
            }
        }
        f->Decode = NumberArray(obj.Get("Decode"), 2 * n);
        // Decode that is missing or of the wrong length defaults to the Range pairs.
        if (static_cast<int>(f->Decode.size()) != 2 * n)
            f->Decode.assign(range.begin(), range.begin() + 2 * n);
        const qsizetype count = points * n;
        // Rounds the bit count up to whole bytes: three 12-bit values need 36 bits, so 5 bytes.
        const qsizetype bytesNeeded = (count * bps + 7) / 8;
        if (bytesNeeded > kMaxSampleBytes)
            return nullptr;
        bool complete = false;
        // Short stream data is accepted, and UnpackSamples leaves the samples it lacks at 0.
        const QByteArray data = obj.StreamData(bytesNeeded, &complete);
        f->Samples = UnpackSamples(data, count, static_cast<int>(bps));
        f->fOutputs = n;
        return f;
    }

    // Samples of bps bits, big-endian, as fractions of the largest value; short data leaves the rest 0.
    static std::vector<double> UnpackSamples(const QByteArray &data, qsizetype count, int bps)
    {
        const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
        const qsizetype bits = data.size() * 8;
        // maxv is 2^bps - 1, so with 8 bits 255 becomes 1.0 and 128 about 0.502.
        const double maxv = std::ldexp(1.0, bps) - 1;
        std::vector<double> samples(static_cast<size_t>(count), 0);
        for (qsizetype k = 0; k < count; ++k) {
            const qsizetype bit = k * bps;
            // Stops at the first sample whose bits run past the data, so that sample and every
            // later one stay 0.
            if (bit + bps > bits)
                break;
            unsigned long long v = 0;
            for (int b = 0; b < bps; ++b) {
                const qsizetype at = bit + b;
                // Bits are taken one at a time from the most significant end of each byte, so any
                // width crosses byte boundaries: bytes AB CD EF hold the 12-bit samples ABC and
                // DEF.
                v = (v << 1) | ((p[at >> 3] >> (7 - (at & 7))) & 1u);
            }
            samples[static_cast<size_t>(k)] = static_cast<double>(v) / maxv;
        }
        return samples;
    }

    // Type 2: C0 + x^N (C1 - C0).
    static std::shared_ptr<PdfFunction> ReadExponential(const PdfObject &obj)
    {
        auto f = std::make_shared<ExponentialFunction>();
        f->C0 = NumberArray(obj.Get("C0"), kMaxComponents);
        f->C1 = NumberArray(obj.Get("C1"), kMaxComponents);
        // C0 and C1 default to {0} and {1}, which gives one output. Given arrays must have the
        // same length, and that length is the output count.
        if (f->C0.empty())
            f->C0 = {0};
        if (f->C1.empty())
            f->C1 = {1};
        if (f->C0.size() != f->C1.size())
            return nullptr;
        // N defaults to 1, a straight line between C0 and C1.
        f->N = obj.Get("N").Number(1);
        if (!std::isfinite(f->N))
            return nullptr;
        f->fOutputs = static_cast<int>(f->C0.size());
        return f;
    }

    // Type 3: one-input functions side by side, each read with the nesting counted.
    static std::shared_ptr<PdfFunction> ReadStitching(const PdfObject &obj, int depth)
    {
        auto f = std::make_shared<StitchingFunction>();
        const PdfObject fns = obj.Get("Functions");
        const int k = fns.Count();
        // Allows 1 to 256 sub-functions. Each must read successfully with exactly one input, and
        // the first one's output count is used for the whole function.
        if (k < 1 || k > kMaxStitched)
            return nullptr;
        for (int i = 0; i < k; ++i) {
            auto sub = Read(fns.At(i), depth + 1);
            if (!sub || sub->Inputs() != 1)
                return nullptr;
            f->Functions.push_back(sub);
        }
        f->Bounds = NumberArray(obj.Get("Bounds"), k);
        f->Encode = NumberArray(obj.Get("Encode"), 2 * k);
        // k functions need k-1 Bounds and k Encode pairs, so three functions need two bounds and
        // six Encode numbers.
        if (static_cast<int>(f->Bounds.size()) != k - 1 || static_cast<int>(f->Encode.size()) != 2 * k)
            return nullptr;
        f->fOutputs = f->Functions[0]->Outputs();
        return f;
    }

    // Type 4: a PostScript calculator program, compiled once; an incomplete program is refused.
    static std::shared_ptr<PdfFunction> ReadCalculator(const PdfObject &obj, const std::vector<double> &range)
    {
        if (!obj.IsStream() || range.size() < 2)
            return nullptr;
        auto f = std::make_shared<CalculatorFunction>();
        bool complete = false;
        const QByteArray text = obj.StreamData(kMaxProgramBytes, &complete);
        // A program that StreamData does not report complete within kMaxProgramBytes is refused.
        if (!complete)
            return nullptr;
        CalculatorCompiler c(text, *f);
        if (!c.Compile())
            return nullptr;
        // The output count is the number of Range pairs, whatever the program leaves on its stack.
        f->fOutputs = static_cast<int>(range.size() / 2);
        return f;
    }
};

std::shared_ptr<const PdfFunction> PdfFunction::FromObject(const PdfObject &obj)
{
    return PdfFunctionReader::Read(obj, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Colour spaces

struct PdfColourSpace::Impl
{
    // Components is the operand count: 1 for Indexed and Separation, the colourant count for
    // DeviceN, and 0 for Pattern, whose operand count ComponentCount takes from its base.
    Family Kind = Family::Gray;
    int Components = 1;
    // Indexed
    std::shared_ptr<const Impl> Base;
    // Highest index, clipped to 0..255. Lookup holds up to (HiVal + 1) times the base's component
    // count in bytes, and fewer when the data is short.
    int HiVal = 0;
    QByteArray Lookup;
    // Separation and DeviceN
    std::shared_ptr<const PdfFunction> Tint;
    bool None = false; // the /None separation paints nothing; shown as white
    // Lab
    double White[3] = {0.9505, 1.0, 1.089};
    double Range[4] = {-100, 100, -100, 100};
};

namespace {

using Impl = PdfColourSpace::Impl;
using Family = PdfColourSpace::Family;

// A fresh Impl of the given family with no base, tint or lookup; it also serves as the Unknown
// fallback.
std::shared_ptr<const Impl> Device(Family f, int components)
{
    auto i = std::make_shared<Impl>();
    i->Kind = f;
    i->Components = components;
    return i;
}

// CalGray and CalRGB are shown as their device spaces. Any other name yields Unknown with 0
// components, and conversion then guesses from the operand count.
std::shared_ptr<const Impl> FromDeviceName(const QByteArray &n)
{
    if (n == "DeviceGray" || n == "G" || n == "CalGray")
        return Device(Family::Gray, 1);
    if (n == "DeviceRGB" || n == "RGB" || n == "CalRGB")
        return Device(Family::RGB, 3);
    if (n == "DeviceCMYK" || n == "CMYK")
        return Device(Family::CMYK, 4);
    if (n == "Pattern")
        return Device(Family::Pattern, 0);
    return Device(Family::Unknown, 0);
}

std::shared_ptr<const Impl> Read(const PdfObject &obj, int depth);

// ICC-based spaces show as the device space of their component count.
std::shared_ptr<const Impl> ReadICCBased(const PdfObject &obj, int depth)
{
    // Only the stream's N entry, and its Alternate space for unusual counts, are read; the profile
    // data is not used.
    const PdfObject stream = obj.At(1);
    const long long n = stream.Get("N").Integer(0);
    if (n == 1)
        return Device(Family::Gray, 1);
    if (n == 3)
        return Device(Family::RGB, 3);
    if (n == 4)
        return Device(Family::CMYK, 4);
    // An unusual count: the alternate space, when there is one, knows how to show it.
    if (stream.Has("Alternate"))
        return Read(stream.Get("Alternate"), depth + 1);
    return Device(Family::Unknown, 0);
}

std::shared_ptr<const Impl> ReadLab(const PdfObject &obj)
{
    auto i = std::make_shared<Impl>();
    i->Kind = Family::Lab;
    i->Components = 3;
    const PdfObject dict = obj.At(1);
    const std::vector<double> wp = NumberArray(dict.Get("WhitePoint"), 3);
    // A WhitePoint is used only with three entries and a positive Y, and a Range only with exactly
    // four entries.
    if (wp.size() == 3 && wp[1] > 0)
        for (int k = 0; k < 3; ++k)
            i->White[k] = wp[static_cast<size_t>(k)];
    const std::vector<double> r = NumberArray(dict.Get("Range"), 4);
    if (r.size() == 4)
        for (int k = 0; k < 4; ++k)
            i->Range[k] = r[static_cast<size_t>(k)];
    return i;
}

std::shared_ptr<const Impl> ReadIndexed(const PdfObject &obj, int depth)
{
    auto i = std::make_shared<Impl>();
    i->Kind = Family::Indexed;
    i->Components = 1;
    // Read always returns a space, so Base is never null here; an Indexed or Pattern base turns
    // the whole space into Unknown.
    i->Base = Read(obj.At(1), depth + 1);
    if (i->Base->Kind == Family::Indexed || i->Base->Kind == Family::Pattern)
        return Device(Family::Unknown, 0);
    i->HiVal = static_cast<int>(Clip(static_cast<double>(obj.At(2).Integer(0)), 0, 255));
    const int nb = std::max(i->Base->Components, 1);
    // For example, hival 15 over RGB needs 16 × 3 = 48 bytes. A longer string is cut, and with a
    // shorter one the missing entries read as 0.
    const qsizetype need = static_cast<qsizetype>(i->HiVal + 1) * nb;
    const PdfObject lookup = obj.At(3);
    i->Lookup = lookup.IsStream() ? lookup.StreamData(need) : lookup.StringBytes().left(need);
    return i;
}

std::shared_ptr<const Impl> ReadSeparationOrDeviceN(const PdfObject &obj, bool separation, int depth)
{
    auto i = std::make_shared<Impl>();
    i->Kind = separation ? Family::Separation : Family::DeviceN;
    const PdfObject names = obj.At(1);
    // DeviceN takes its operand count from its colourant names, clamped to 1..32.
    i->Components = separation ? 1 : std::clamp(names.Count(), 1, kMaxComponents);
    i->None = separation && names.IsName("None");
    i->Base = Read(obj.At(2), depth + 1);
    // A Pattern or Indexed base is replaced by Unknown, which converts the tint outputs by their
    // count.
    if (i->Base->Kind == Family::Pattern || i->Base->Kind == Family::Indexed)
        i->Base = Device(Family::Unknown, 0);
    // Tint is null when the function cannot be read, and Convert then shows the tint as grey.
    i->Tint = PdfFunction::FromObject(obj.At(3));
    return i;
}

std::shared_ptr<const Impl> ReadPattern(const PdfObject &obj, int depth)
{
    auto i = std::make_shared<Impl>();
    i->Kind = Family::Pattern;
    i->Components = 0;
    // The second element, when present, names the underlying space; without it Base stays null and
    // the pattern takes no operands.
    if (obj.Count() > 1)
        i->Base = Read(obj.At(1), depth + 1);
    return i;
}

// A colour space by name or array; each family's array is read by its own step.
std::shared_ptr<const Impl> Read(const PdfObject &obj, int depth)
{
    // depth counts nested colour spaces, and a space nested too deep becomes Unknown instead of
    // failing.
    if (depth > kMaxNesting)
        return Device(Family::Unknown, 0);
    if (obj.IsName())
        return FromDeviceName(obj.Name());
    if (!obj.IsArray() || obj.Count() < 1)
        return Device(Family::Unknown, 0);
    // In an array, the first element names the family.
    const QByteArray family = obj.At(0).Name();
    if (family == "ICCBased")
        return ReadICCBased(obj, depth);
    if (family == "Lab")
        return ReadLab(obj);
    if (family == "Indexed" || family == "I")
        return ReadIndexed(obj, depth);
    if (family == "Separation" || family == "DeviceN")
        return ReadSeparationOrDeviceN(obj, family == "Separation", depth);
    if (family == "Pattern")
        return ReadPattern(obj, depth);
    // The device families and their abbreviations, as a name or alone in an array.
    return FromDeviceName(family);
}

// Missing or non-finite operands read as 0, so a short operand list never reads out of bounds.
double Component(const std::vector<double> &c, size_t i)
{
    return i < c.size() && std::isfinite(c[i]) ? c[i] : 0;
}

PdfRGB ByCount(const std::vector<double> &c)
{
    // A space we could not read: the number of operands is the best guess of what was meant.
    PdfRGB r;
    // Four or more operands are taken as CMYK, so 0 0 0 0.5 gives grey 0.5, and C 1 with K 0 gives
    // R 0, G 1, B 1. Three operands are RGB, and fewer are a grey level.
    if (c.size() >= 4) {
        const double k = Clip(Component(c, 3), 0, 1);
        r.R = (1 - Clip(Component(c, 0), 0, 1)) * (1 - k);
        r.G = (1 - Clip(Component(c, 1), 0, 1)) * (1 - k);
        r.B = (1 - Clip(Component(c, 2), 0, 1)) * (1 - k);
    } else if (c.size() == 3) {
        r.R = Clip(c[0], 0, 1);
        r.G = Clip(c[1], 0, 1);
        r.B = Clip(c[2], 0, 1);
    } else {
        r.R = r.G = r.B = Clip(Component(c, 0), 0, 1);
    }
    return r;
}

// The sRGB transfer curve, applied to a linear value clipped to 0..1.
double Gamma(double v)
{
    v = Clip(v, 0, 1);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

PdfRGB Convert(const Impl &s, const std::vector<double> &c, int depth)
{
    // depth guards chains of base spaces; beyond the limit the colour is the default PdfRGB.
    if (depth > kMaxNesting)
        return PdfRGB();
    switch (s.Kind) {
    case Family::Gray: {
        const double g = Clip(Component(c, 0), 0, 1);
        return {g, g, g};
    }
    case Family::RGB:
        return {Clip(Component(c, 0), 0, 1), Clip(Component(c, 1), 0, 1), Clip(Component(c, 2), 0, 1)};
    case Family::CMYK: {
        // CMYK goes through ByCount with exactly four operands, and missing ones read as 0.
        std::vector<double> v{Component(c, 0), Component(c, 1), Component(c, 2), Component(c, 3)};
        return ByCount(v);
    }
    case Family::Lab: {
        // Converts Lab to XYZ with the space's white point, then XYZ to linear sRGB, then applies
        // the sRGB curve. L 100, a 0 and b 0 give fy 1 and XYZ equal to the white point, which
        // with the default white comes out very close to (1, 1, 1).
        const double L = Clip(Component(c, 0), 0, 100);
        const double a = Clip(Component(c, 1), s.Range[0], s.Range[1]);
        const double b = Clip(Component(c, 2), s.Range[2], s.Range[3]);
        const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
        // The inverse of the Lab f function, linear below 6/29.
        auto g = [](double x) { return x >= 6.0 / 29 ? x * x * x : 108.0 / 841 * (x - 4.0 / 29); };
        const double X = s.White[0] * g(fx), Y = s.White[1] * g(fy), Z = s.White[2] * g(fz);
        return {Gamma(3.2406 * X - 1.5372 * Y - 0.4986 * Z), Gamma(-0.9689 * X + 1.8758 * Y + 0.0415 * Z),
                Gamma(0.0557 * X - 0.2040 * Y + 1.0570 * Z)};
    }
    case Family::Indexed: {
        const int nb = std::max(s.Base->Components, 1);
        // The operand is rounded, then clipped to 0..HiVal, so 3.6 selects entry 4.
        const int index = static_cast<int>(Clip(std::round(Component(c, 0)), 0, s.HiVal));
        std::vector<double> base(static_cast<size_t>(nb), 0);
        for (int k = 0; k < nb; ++k) {
            const qsizetype at = static_cast<qsizetype>(index) * nb + k;
            const double byte = at < s.Lookup.size() ? static_cast<unsigned char>(s.Lookup[at]) / 255.0 : 0;
            // For a Lab base, the bytes are scaled to L 0..100 and to a and b across the base's
            // Range; other bases use byte/255 directly.
            if (s.Base->Kind == Family::Lab)
                base[static_cast<size_t>(k)] = k == 0 ? byte * 100
                                                      : s.Base->Range[2 * (k - 1)] +
                                                            byte * (s.Base->Range[2 * (k - 1) + 1] - s.Base->Range[2 * (k - 1)]);
            else
                base[static_cast<size_t>(k)] = byte;
        }
        return Convert(*s.Base, base, depth + 1);
    }
    case Family::Separation:
    case Family::DeviceN: {
        if (s.None)
            return {1, 1, 1};
        // The tint path needs a function whose input count does not exceed the operands given,
        // where an empty list counts as one.
        if (!s.Tint || s.Tint->Inputs() > static_cast<int>(std::max<size_t>(c.size(), 1))) {
            // No usable tint transform: show the tint as a grey level (full tint black).
            const double t = Clip(Component(c, 0), 0, 1);
            return {1 - t, 1 - t, 1 - t};
        }
        std::vector<double> in(static_cast<size_t>(s.Tint->Inputs()), 0);
        for (size_t k = 0; k < in.size(); ++k)
            in[k] = Component(c, k);
        std::vector<double> out;
        s.Tint->Evaluate(in.data(), out);
        // With an Unknown base, the function outputs are converted by their count.
        if (s.Base->Kind == Family::Unknown)
            return ByCount(out);
        return Convert(*s.Base, out, depth + 1);
    }
    case Family::Pattern:
        // Pattern operands go to the underlying space when there is one; otherwise the colour is
        // the default PdfRGB.
        if (s.Base)
            return Convert(*s.Base, c, depth + 1);
        return PdfRGB();
    case Family::Unknown:
        return ByCount(c);
    }
    return PdfRGB();
}

} // namespace

// The default space is DeviceGray with one component.
PdfColourSpace::PdfColourSpace() : d(Device(Family::Gray, 1)) {}

PdfColourSpace::PdfColourSpace(std::shared_ptr<const Impl> impl) : d(std::move(impl)) {}

PdfColourSpace PdfColourSpace::FromName(const QByteArray &name)
{
    return PdfColourSpace(FromDeviceName(name));
}

PdfColourSpace PdfColourSpace::FromObject(const PdfObject &obj)
{
    return PdfColourSpace(Read(obj, 0));
}

PdfColourSpace::Family PdfColourSpace::Kind() const
{
    return d->Kind;
}

int PdfColourSpace::ComponentCount() const
{
    // A pattern takes as many operands as its underlying space, and 0 when it has none.
    if (d->Kind == Family::Pattern)
        return d->Base ? d->Base->Components : 0;
    return d->Components;
}

std::vector<double> PdfColourSpace::InitialColour() const
{
    switch (d->Kind) {
    case Family::Gray:
        return {0};
    case Family::RGB:
        return {0, 0, 0};
    case Family::CMYK:
        // CMYK starts at full black, K 1.
        return {0, 0, 0, 1};
    case Family::Lab:
        // L* 0 or the nearest value of the ranges: black.
        return {0, Clip(0, d->Range[0], d->Range[1]), Clip(0, d->Range[2], d->Range[3])};
    case Family::Indexed:
        return {0};
    case Family::Separation:
    case Family::DeviceN:
        // Separation and DeviceN start at tint 1.0 in every component.
        return std::vector<double>(static_cast<size_t>(d->Components), 1.0);
    case Family::Pattern:
    case Family::Unknown:
        return {0};
    }
    return {0};
}

PdfRGB PdfColourSpace::ToRGB(const std::vector<double> &components) const
{
    // Conversion starts at depth 0. The operands need not match ComponentCount, because missing
    // ones read as 0 in the device, Lab and Indexed paths.
    return Convert(*d, components, 0);
}
