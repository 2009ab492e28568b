#pragma once

// The application's three QML modules, linked into a test (kestrava_app_modules).

void qml_register_types_Kestrava_Jugend();
void qml_register_types_Kestrava_Jugend_Audio();
void qml_register_types_Kestrava_Jugend_Reader();

namespace testing {

// Registers the modules' types, so that "import Kestrava.Jugend…" finds them
// in the test's own resources (with "qrc:/" among the engine's import paths).
inline void registerApplicationModules()
{
    qml_register_types_Kestrava_Jugend();
    qml_register_types_Kestrava_Jugend_Audio();
    qml_register_types_Kestrava_Jugend_Reader();
}

} // namespace testing
