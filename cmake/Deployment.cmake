# Settings of a deployment that a build may change; a run may override them
# through the environment variables named in the README.
set(KESTRAVA_SITE_DOMAIN "kestrava.example" CACHE STRING "The operator's web site domain (its www. form is allowed too)")
set(KESTRAVA_DOWNLOAD_HOST "download.kestrava.example" CACHE STRING "The operator's download host")

# The operator's details on the legal pages and in the credits line under the
# now-playing bar („© YEAR LABEL“). The defaults are marked placeholders in
# square brackets, which a release replaces; the demo (./run.sh) builds with
# the made-up values of scripts/demo/operator.cmake.
set(KESTRAVA_OPERATOR_PERSON "[Name der verantwortlichen Person]" CACHE STRING
  "The person responsible, named in the provider notice and the privacy notice")
set(KESTRAVA_OPERATOR_STREET "[Straße und Hausnummer]" CACHE STRING "The operator's street and house number")
set(KESTRAVA_OPERATOR_TOWN "[Postleitzahl und Ort]" CACHE STRING "The operator's postal code and town")
set(KESTRAVA_OPERATOR_EMAIL "[E-Mail-Adresse]" CACHE STRING "The operator's contact e-mail address")
set(KESTRAVA_CREDITS_YEAR "[Jahr]" CACHE STRING "The year of the rights notice in the credits line")
set(KESTRAVA_CREDITS_LABEL "[Labelname]" CACHE STRING "The label name of the rights notice in the credits line")

# Whether listeners may save albums and stories on their computer to listen
# offline. An operator whose rights to the audio do not allow that builds with
# it OFF: no button, no row on the overview, no folder "Offline".
option(KESTRAVA_OFFLINE_AUDIO "Offer saving albums and stories for listening offline" ON)
