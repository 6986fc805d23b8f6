#pragma once

// Everything the program needs before it loads a project: every element and
// row class registered with the class registry (the project, year and month
// included), and the fuel-chain figures the report feeders read.
// Start-up and every program that loads project files call it once.
void RegisterAllElementClasses();
