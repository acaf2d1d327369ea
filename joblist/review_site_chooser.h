// The site chooser of the review search by user in the running program: the
// site selection dialog over the program's pool, governed by the report's
// site.
#pragma once

// Installs the chooser (the search's "..." button is disabled without one).
void InstallReviewSiteChooser();
