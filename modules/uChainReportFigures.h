#pragma once

// Hands the results of the fuel-chain classes to the report feeders of the
// model, which cannot see those classes.

// Installs the reader; call it once at start-up, with the class registration.
void InstallChainReportFigures();
