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
    t.text = std::string(f);
    out = std::move(t);
    return true;
}
