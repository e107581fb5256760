// The typed function, read, derived where needed and compiled.
#include "typed_function.h"

bool MakeTypedFunction(std::string_view f, std::optional<std::string_view> gradient, TypedFunction& out,
                       std::string& error, bool* gradient_wrong)
{
    TypedFunction t;
    if (gradient_wrong != nullptr)
        *gradient_wrong = false;
    if (!Parse(f, t.graph, t.f, error))
        return false;
    if (gradient) {
        if (!ParseGradient(*gradient, t.graph, t.gx, t.gy, error)) {
            if (gradient_wrong != nullptr)
                *gradient_wrong = true;
            return false;
        }
        t.gradient_text = std::string(*gradient);
    } else {
        t.gx = Derive(t.graph, t.f, Op::kX);
        t.gy = Derive(t.graph, t.f, Op::kY);
    }
    t.value = Compile(t.graph, {t.f});
    t.gradient = Compile(t.graph, {t.gx, t.gy});
    // The proofs take the function's own derivative, derived here even
    // where a gradient was given: one that is wrong moves the descent
    // elsewhere, but never makes a proof wrong.
    if (gradient)
        t.proof =
            TapeCertificate(t.value, Compile(t.graph, {Derive(t.graph, t.f, Op::kX), Derive(t.graph, t.f, Op::kY)}));
    else
        t.proof = TapeCertificate(t.value, t.gradient);
    t.text = std::string(f);
    out = std::move(t);
    return true;
}
