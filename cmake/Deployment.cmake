# Settings of a deployment that a build may change; a run may override them
# through the environment variables named in the README.
set(KESTRAVA_SITE_DOMAIN "kestrava.example" CACHE STRING "The operator's web site domain (its www. form is allowed too)")
set(KESTRAVA_DOWNLOAD_HOST "download.kestrava.example" CACHE STRING "The operator's download host")
