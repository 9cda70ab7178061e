// Never ends: the runner must stop it at its frame limit.
static volatile unsigned gSpins;

int main() {
    for (;;) gSpins = gSpins + 1;
}
