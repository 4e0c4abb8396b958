#pragma once

class TKarvex_MainForm;

namespace admin {

// Adds the administration and updates steps to the core's hooks (core/Hooks.h) and connects the
// main window's controls this library owns. It makes no window: each dialog is made on its first
// use (core/DialogOnDemand.h), the tab modules build their pages here. Called once by
// src/app/main.cpp, after the main window exists and before the first start-up step.
void registerModule(TKarvex_MainForm& mainForm);

}  // namespace admin
