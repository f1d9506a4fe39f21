<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en_US">
<context>
    <name>CommandLine</name>
    <message numerus="yes">
        <source>one folder at most, not %n</source>
        <translation>
            <numerusform>one folder at most, not %n</numerusform>
            <numerusform>one folder at most, not %n</numerusform>
        </translation>
    </message>
</context>
</TS>
