# The operator's values of the demo, plainly made up, so that no placeholder
# shows in the demo and nobody takes them for anyone's real details. Loaded
# into the demo's build folder by ./run.sh (scripts/configure.sh release
# scripts/demo/operator.cmake) and by scripts/check-windows.sh.
set(KESTRAVA_OPERATOR_PERSON "Erika Mustermann (Demo)" CACHE STRING "" FORCE)
set(KESTRAVA_OPERATOR_STREET "Musterweg 1" CACHE STRING "" FORCE)
set(KESTRAVA_OPERATOR_TOWN "12345 Musterstadt" CACHE STRING "" FORCE)
set(KESTRAVA_OPERATOR_EMAIL "demo@kestrava.example" CACHE STRING "" FORCE)
set(KESTRAVA_CREDITS_YEAR "2026" CACHE STRING "" FORCE)
set(KESTRAVA_CREDITS_LABEL "Demo-Label" CACHE STRING "" FORCE)
