#pragma once

#include "core/karvex_mainsys_routines.h"

// A slot for connect that runs the window's handler through RunGuarded. With `busy`, the signal is
// ignored while that flag is set (the window filling its own controls):
//   connect(ComboBox_Risiko, &QComboBox::activated, this, guarded(this, &TForm::ComboBox_RisikoChange, m_filling));
template <typename Window>
auto guarded(Window* window, void (Window::*handler)(), const bool& busy)
{
    return [window, handler, flag = &busy] {
        if (!*flag)
            RunGuarded([window, handler] { (window->*handler)(); });
    };
}

template <typename Window>
auto guarded(Window* window, void (Window::*handler)())
{
    return [window, handler] { RunGuarded([window, handler] { (window->*handler)(); }); };
}
