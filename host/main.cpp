// The desktop program: the game page in one window.
#include <cstring>
#include <iostream>

#include "app/app_context.h"
#include "app/startup.h"
#include "gtk/gtk_shell.h"
#include "updater/package_fetch.h"

int main(int argc, char** argv) {
    using namespace zorvan::host;
    gtk::ShellOptions options;
    // Starts at 1 because argv[0] names the program itself. Only an exact match sets the option,
    // and create still receives argv unchanged.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test-control") == 0) options.testControl = true;
    }
    const BuildSettings settings = builtInSettings();
    std::string error;
    std::unique_ptr<gtk::GtkShell> shell =
        gtk::GtkShell::create(argc, argv, settings.identifier, options, error);
    // A null shell leaves its reason in error, so the loop never starts.
    if (!shell) {
        std::cerr << "error while running Relicor: " << error << "\n";
        return 1;
    }
    // Lives until runHost returns, since runHost receives only its address.
    updater::CurlFetcher fetcher;
    return runHost(*shell, processEnvironment(), settings, &fetcher);
}
