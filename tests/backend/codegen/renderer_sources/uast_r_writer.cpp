// A free renderer of a reusable file, a lambda (an initializer, no function)
// and a prelude writer.
void uastWriteStatement(Writer& w) { w.one("stmt\"quoted\""); }

auto lambdaStatement = [](Writer& w) { w.one("lambda"); };

void rPrelude(Writer& w) { w.target.line('}'); }
