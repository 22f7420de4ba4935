// The application's user-interface resource module.
//
// The module is the bundle "lwz" + "550" + language id, falling back to
// "lwz550nores" when there is none for the language. It is loaded on
// first use with the language "ENU" unless the application has set one.
#pragma once

#include "platform/res/Resources.h"

// The module from which the application loads its resources; loaded on
// first use. Null when neither bundle can be loaded.
lwp::ModuleHandle GetAppResourceHandle();

// Makes module the application's resource module (null: load again on
// next use). The caller keeps ownership and keeps it loaded while set; a
// module that was loaded here is freed.
void SetAppResourceHandle(lwp::ModuleHandle module);

// Loads the module of a language by the rule above ("lwz550" + languageId,
// else "lwz550nores"), makes it the application's resource module (owned
// here) and returns it; null, and nothing changed, when neither loads.
lwp::ModuleHandle LoadAppResources(const char* languageId);

// Copies string resource id of module into buffer (size bytes): at most
// size - 1 characters and a zero. Returns the number of characters; 0
// when the string is absent or empty.
int LoadResString(lwp::ModuleHandle module, unsigned id, char* buffer, int size);
